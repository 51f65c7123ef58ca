// QvDrvDeviceInformation: what a transport knows of one device it listed. The scanner
// manager matches it against the registered models, and the I/O object keeps a copy to
// reopen the device.
#pragma once

#include "qv/qv_types.h"

// How a device is attached.
enum QvDrvInterfaceType : DWORD {
    QVDRV_INTERFACE_NONE = 0,  // ends the model registry
    QVDRV_INTERFACE_USB = 1,
    QVDRV_INTERFACE_SCSI = 2,
    QVDRV_INTERFACE_FIREWIRE = 3,
    QVDRV_INTERFACE_DUAL_USB = 257,
    QVDRV_INTERFACE_TCPIP = 513,
    QVDRV_INTERFACE_VIRTUAL_USB = 3841,
};

// The 128-byte area that holds a device's ids or texts, the same in a listed record and
// in a model description, so the two compare area to area.
union QvDrvDeviceIds {
    struct {
        WORD wVendorID;
        WORD wProductID;
        WORD wVendorID2;  // dual USB only
        WORD wProductID2;
    } Usb;
    struct {
        char szVendor[8];     // up to 7 characters
        char szProduct[120];  // starts 8 bytes after the vendor text
    } Scsi;                   // SCSI and Firewire
    char szHost[128];         // TCP/IP
};
static_assert(sizeof(QvDrvDeviceIds) == 128, "id area size");

struct QvDrvDeviceInformation {
    char szName[256];  // the device name text (usb:0x....:0x....[:serial])
    char szVendorName[64];
    char szModelName[64];
    char szSerialNumber[128];
    char szDeviceName[128];  // the name the device is matched and opened under (USB: serial)
    DWORD dwInterfaceType;   // QvDrvInterfaceType
    WORD wReserved;          // USB listing: kUsbRecordNotSetUp for a device it could not set up, else 0
    WORD wPadding;
    QvDrvDeviceIds Ids;
    DWORD dwIPAddress;  // TCP/IP: the address, lowest byte first in the name text
    DWORD dwIPPort;
    char szIPText1[64];
    char szIPText2[64];
    BYTE bReserved[1268];
};
static_assert(sizeof(QvDrvDeviceInformation) == 2180, "device record size");

// A listed USB device of a registered model that could not be opened or claimed: its record
// names no serial number, so no open may take it for the first device with its ids.
constexpr WORD kUsbRecordNotSetUp = 1;
