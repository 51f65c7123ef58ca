// The model registry: matching listed devices against descriptions, and device names.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/device/models/device_description.h"

namespace {

// Checks how a listed device is recognised and named. UsbRecord and TextRecord build device
// records, which the tests run through CheckMatch against hand-made descriptions, through
// FillDeviceName, which writes the name into the record, and through MatchDefaultDeviceArray,
// which uses the registry built into the driver. Records for other interfaces start from UsbRecord
// and then fill in their own ids, host or address.
QvDrvDeviceInformation UsbRecord(DWORD dwInterface, WORD wVendor, WORD wProduct, const char* szSerial = "")
{
    QvDrvDeviceInformation record;
    // Fields a test does not set, such as the second id pair, the address and the texts, are thus
    // zero or empty and not left to chance.
    std::memset(&record, 0, sizeof record);
    record.dwInterfaceType = dwInterface;
    record.Ids.Usb.wVendorID = wVendor;
    record.Ids.Usb.wProductID = wProduct;
    std::strcpy(record.szSerialNumber, szSerial);
    return record;
}

QvDrvDeviceInformation TextRecord(DWORD dwInterface, const char* szVendor, const char* szProduct)
{
    // Both USB ids are zero here, and the two texts below identify the device instead.
    QvDrvDeviceInformation record = UsbRecord(dwInterface, 0, 0);
    std::strcpy(record.Ids.Scsi.szVendor, szVendor);
    std::strcpy(record.Ids.Scsi.szProduct, szProduct);
    return record;
}

TEST(DeviceDescription, MatchesByInterfaceAndIds)
{
    // The first argument is the interface type. These tests use 1 for USB, 257 for dual USB, 2 for
    // SCSI, 513 for TCP/IP and 3841 for virtual USB.
    const CDeviceDescription usb(1, "CLima", nullptr, 0xFE11, 0x0A01);
    CDeviceDescription filtered(1, "CLima", nullptr, 0xFE11, 0x0A01);
    // The constructor takes no serial, so the filter is set afterwards, which is why this
    // description is not const.
    std::strcpy(filtered.szSerialFilter, "ABC123");
    const CDeviceDescription dual(257, "CLima", nullptr, 1, 2, 3, 4);
    const CDeviceDescription scsi(2, "CLima", nullptr, "VEND", "MODEL-X");
    const CDeviceDescription anyHost(513, "CLima", nullptr, "", "");
    const CDeviceDescription host(513, "CLima", nullptr, "Scanner.Local", "");
    const CDeviceDescription virtualUsb(3841, "CLima", nullptr, 0xFE11, 0x0A01);
    // The casts pick the constructor that takes ids. A plain 0 would fit the text constructor just
    // as well, as a null pointer, and the call would be ambiguous.
    const CDeviceDescription virtualAnyHost(3841, "CLima", nullptr, WORD(0), WORD(0));

    QvDrvDeviceInformation dualRecord = UsbRecord(257, 1, 2);
    dualRecord.Ids.Usb.wVendorID2 = 3;
    dualRecord.Ids.Usb.wProductID2 = 4;
    QvDrvDeviceInformation dualOther = dualRecord;
    dualOther.Ids.Usb.wProductID2 = 5;
    QvDrvDeviceInformation hostRecord = UsbRecord(513, 0, 0);
    std::strcpy(hostRecord.Ids.szHost, "scanner.local");

    // The table fixes the less obvious rules. A serial filter rejects a record that carries
    // another serial, but accepts one without any. For SCSI, either the vendor or the product is
    // enough, and case does not count. USB and virtual USB entries match each other's records when
    // the ids agree, and an empty host accepts every host.
    struct {
        const char* szName;
        // This is a reference, so the descriptions above must outlive the table, while the records
        // are copied into it.
        const CDeviceDescription& description;
        QvDrvDeviceInformation record;
        bool blMatch;
    } cases[] = {
        {"same ids", usb, UsbRecord(1, 0xFE11, 0x0A01), true},
        {"other product", usb, UsbRecord(1, 0xFE11, 0x0A02), false},
        {"virtual record, USB entry", usb, UsbRecord(3841, 0xFE11, 0x0A01), true},
        {"USB record, virtual entry", virtualUsb, UsbRecord(1, 0xFE11, 0x0A01), true},
        {"SCSI record, USB entry", usb, TextRecord(2, "VEND", "MODEL-X"), false},
        {"filter, other serial", filtered, UsbRecord(1, 0xFE11, 0x0A01, "XYZ"), false},
        {"filter, same serial", filtered, UsbRecord(1, 0xFE11, 0x0A01, "ABC123"), true},
        {"filter, no serial", filtered, UsbRecord(1, 0xFE11, 0x0A01), true},
        {"no filter, any serial", usb, UsbRecord(1, 0xFE11, 0x0A01, "XYZ"), true},
        {"dual, all four", dual, dualRecord, true},
        {"dual, one differs", dual, dualOther, false},
        {"SCSI vendor in other case", scsi, TextRecord(3, "vend", "OTHER"), true},
        {"SCSI product only", scsi, TextRecord(2, "NONE", "model-x"), true},
        {"SCSI neither", scsi, TextRecord(2, "NONE", "OTHER"), false},
        {"TCP/IP any host", anyHost, hostRecord, true},
        {"TCP/IP host in other case", host, hostRecord, true},
        {"TCP/IP on a virtual entry", virtualAnyHost, hostRecord, true},
        {"TCP/IP, other host", host, UsbRecord(513, 0, 0), false},
        {"unknown interface", usb, UsbRecord(7, 0xFE11, 0x0A01), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.description.CheckMatch(&c.record), c.blMatch) << c.szName;

    // Description against description compares interface and ids.
    EXPECT_TRUE(usb.CheckMatch(&virtualUsb));
    EXPECT_FALSE(usb.CheckMatch(&dual));
}

TEST(DeviceDescription, NamesDevices)
{
    QvDrvDeviceInformation dualRecord = UsbRecord(257, 0xabcd, 2);
    dualRecord.Ids.Usb.wVendorID2 = 3;
    dualRecord.Ids.Usb.wProductID2 = 4;
    QvDrvDeviceInformation tcp = UsbRecord(513, 0, 0, "SN9");
    // The first part of the address is in the lowest byte: C0, A8, 00 and 01, read from the low
    // end, give 192.168.0.1.
    tcp.dwIPAddress = 0x0100A8C0;
    tcp.dwIPPort = 9100;
    std::strcpy(tcp.szIPText1, "a");
    std::strcpy(tcp.szIPText2, "b");
    struct {
        QvDrvDeviceInformation record;
        const char* szName;
    } cases[] = {
        {UsbRecord(1, 0xFE11, 0x0A01, "ABC123"), "usb:0xFE11:0x0A01:ABC123"},
        {UsbRecord(1, 0xfe11, 0x0a01), "usb:0xFE11:0x0A01"},
        {dualRecord, "dualusb:0xABCD:0x0002:0x0003:0x0004"},
        {TextRecord(2, "VEND", "MODEL"), "scsi:VEND:MODEL"},
        {tcp, "tcpip:192.168.0.1:9100:a:b:SN9"},
        {UsbRecord(3841, 1, 2), "virtual:0x0001:0x0002"},
        {UsbRecord(9, 1, 2, "SN"), "???"},
    };
    // The loop variable is not const because FillDeviceName stores its result in the record.
    for (auto& c : cases) {
        CDeviceDescription::FillDeviceName(&c.record);
        EXPECT_STREQ(c.record.szName, c.szName);
    }
}

TEST(DeviceDescription, DescribesItself)
{
    char szText[64];
    // The result is the text length without the terminator, 4 for "None". With a null buffer it is
    // 0, as the last check shows.
    EXPECT_EQ(CDeviceDescription().GetDescriptionString(szText, sizeof szText), 4);
    EXPECT_STREQ(szText, "None");
    CDeviceDescription(1, "CLima", nullptr, 0xFE11, 0x0A01).GetDescriptionString(szText, sizeof szText);
    // Unlike the device names, these ids carry no 0x prefix.
    EXPECT_STREQ(szText, "USB FE11:0A01");
    CDeviceDescription(3841, nullptr, nullptr, 1, 2).GetDescriptionString(szText, sizeof szText);
    EXPECT_STREQ(szText, "Virtual USB 0001:0002");
    // A null class name is replaced by "?", so the member can be read as a text in either case.
    EXPECT_STREQ(CDeviceDescription(1, nullptr, nullptr, 1, 2).szModelClassName, "?");
    EXPECT_EQ(CDeviceDescription().GetDescriptionString(nullptr, 0), 0);
}

TEST(DeviceRegistry, RegistersTheBuildsModel)
{
    EXPECT_STREQ(DeviceConfigurationArray[0].szModelClassName, "CLima");
    EXPECT_NE(DeviceConfigurationArray[0].pCreate, nullptr);
    // Holds the array to one model: the entry after it has interface type 0.
    EXPECT_EQ(DeviceConfigurationArray[1].dwInterfaceType, 0u);
    QvDrvDeviceInformation record = UsbRecord(1, 0xFE11, 0x0A01, "any");
    EXPECT_TRUE(MatchDefaultDeviceArray(&record));
    // The same vendor with another product must not match, so the registry compares both ids.
    record.Ids.Usb.wProductID = 0x0A02;
    EXPECT_FALSE(MatchDefaultDeviceArray(&record));
}

}  // namespace
