// CDeviceDescription: one entry of the model registry: how a supported device is
// attached (interface code and ids), the model's class name and the factory that
// creates its model object. The USB transport asks the registry whether a listed device
// is supported; the scanner manager uses the matching entry's factory and the naming
// rules for the device's name text.
#pragma once

#include <cstddef>

#include "driver/device/transport/device_information.h"
#include "driver/device/models/model_classes.h"
#include "qv/qv_types.h"

class CDeviceDescription {
public:
    // Empty: interface 0 (ends the registry), no factory, class name "?".
    CDeviceDescription();
    // USB or virtual USB.
    CDeviceDescription(DWORD dwInterfaceType, const char* szClassName, CreateScannerFunc pCreate, WORD wVendorID,
                       WORD wProductID);
    // Dual USB.
    CDeviceDescription(DWORD dwInterfaceType, const char* szClassName, CreateScannerFunc pCreate, WORD wVendorID,
                       WORD wProductID, WORD wVendorID2, WORD wProductID2);
    // SCSI or Firewire (vendor and product text), TCP/IP (host text in szText1).
    CDeviceDescription(DWORD dwInterfaceType, const char* szClassName, CreateScannerFunc pCreate,
                       const char* szText1, const char* szText2);

    // True when the listed device matches this description.
    bool CheckMatch(const QvDrvDeviceInformation* pRecord) const;
    // The same test against another description's interface and ids.
    bool CheckMatch(const CDeviceDescription* pOther) const;
    // Writes the record's name text (by the record's own interface and ids) into its
    // first 256 bytes.
    static void FillDeviceName(QvDrvDeviceInformation* pRecord);
    // A readable summary into szText (nSize bytes); returns its length, 0 for no text.
    int GetDescriptionString(char* szText, size_t nSize) const;

    char szModelClassName[64];
    QvDrvDeviceIds Ids;
    char szSerialFilter[128];  // when not empty only a device with this serial matches
    DWORD dwInterfaceType;
    CreateScannerFunc pCreate;

private:
    void Init(DWORD dwInterface, const char* szClassName, CreateScannerFunc pFactory);
};

// The models this build supports, ended by an entry with interface code 0.
extern const CDeviceDescription DeviceConfigurationArray[];

// True when any registered entry matches the record.
bool MatchDefaultDeviceArray(const QvDrvDeviceInformation* pRecord);
