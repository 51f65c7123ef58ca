// The scanner manager's handles, name look-up, device list record and the list of
// "tcpip:" identifiers. Contexts are added with scripted I/O objects.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "driver/api/scanner_manager.h"
#include "driver/device/models/scanner.h"
#include "driver/support/memory_table.h"
#include "driver/support/status_codes.h"
#include "tests/driver/device/fake_io.h"

namespace {

class ManagerFixture : public testing::Test {
protected:
    void SetUp() override
    {
        pMemManager = new CLLDMemoryManager();
        manager = new CScannerManager();
        manager->DeleteAllItem();  // whatever the real bus held
    }
    void TearDown() override
    {
        delete manager;
        delete pMemManager;
        pMemManager = nullptr;
    }

    // Adds a context for a USB device with this serial and gives it a handle.
    bool AddDevice(const char* szSerial, const char* szAlias = "")
    {
        QvDrvDeviceInformation record;
        std::memset(&record, 0, sizeof record);
        record.dwInterfaceType = QVDRV_INTERFACE_USB;
        record.Ids.Usb.wVendorID = 0xFE11;
        record.Ids.Usb.wProductID = 0x0A01;
        std::snprintf(record.szSerialNumber, sizeof record.szSerialNumber, "%s", szSerial);
        std::snprintf(record.szVendorName, sizeof record.szVendorName, "PELVOX");
        auto* pIo = new FakeIo();
        auto* pScanner = new CScanner();
        CScannerManagerScannerItem* pItem = manager->AddItem(pIo, pScanner, &record);
        QvDrvDeviceHandleMapNode node;
        std::memset(&node, 0, sizeof node);
        node.pItem = pItem;
        std::snprintf(node.szAlias, sizeof node.szAlias, "%s", szAlias);
        manager->FillDeviceName(pIo, pScanner, node.szName);
        if (manager->AddInDeviceHandleMap(&node)) return true;
        manager->DeleteItem(pItem);
        return false;
    }

    CScannerManager* manager = nullptr;
};

TEST_F(ManagerFixture, EmptyListFindsNothing)
{
    DWORD dwHandle = 55;
    EXPECT_EQ(manager->FindDeviceHandle(nullptr, &dwHandle), -MOKU_NOT_FOUND_SCANNER);
    EXPECT_EQ(manager->FindDeviceHandle("usb:0xFE11:0x0A01", &dwHandle), -MOKU_NOT_FOUND_SCANNER);
    EXPECT_EQ(dwHandle, 55u);
    DEVLIST* pList = nullptr;
    DWORD dwCount = 9;
    ASSERT_EQ(manager->GetDeviceInformationArray(&pList, &dwCount), 0);
    EXPECT_EQ(dwCount, 0u);
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(+pList->Version, 200);
    EXPECT_EQ(+pList->pEntry, nullptr);
}

TEST_F(ManagerFixture, HandlesOneTo127InListingOrder)
{
    char szSerial[16];
    for (int i = 1; i <= 127; ++i) {
        std::snprintf(szSerial, sizeof szSerial, "SN%03d", i);
        ASSERT_TRUE(AddDevice(szSerial)) << i;
    }
    // A 128th device gets no handle and is not listed.
    EXPECT_FALSE(AddDevice("SN128"));
    EXPECT_EQ(manager->GetItemCount(), 127u);
    DWORD dwHandle = 0;
    ASSERT_EQ(manager->FindDeviceHandle(nullptr, &dwHandle), 0);
    EXPECT_EQ(dwHandle, 1u);
    ASSERT_EQ(manager->FindDeviceHandle("USB:0xfe11:0x0a01:sn127", &dwHandle), 0);
    EXPECT_EQ(dwHandle, 127u);
    ASSERT_EQ(manager->FindDeviceHandle("usb:0xFE11:0x0A01:SN042", &dwHandle), 0);
    EXPECT_EQ(dwHandle, 42u);
    EXPECT_EQ(manager->GetTargetScannerItem(42)->DeviceRecord.szSerialNumber, std::string("SN042"));
    EXPECT_EQ(manager->GetTargetScannerItem(0), nullptr);
    EXPECT_EQ(manager->GetTargetScannerItem(128), nullptr);

    // A removed handle is given out again first; a rebuilt list counts from 1.
    manager->RemoveFromDeviceHandleMap(5);
    EXPECT_EQ(manager->GetTargetScannerItem(5), nullptr);
    ASSERT_TRUE(AddDevice("SNNEW"));
    ASSERT_EQ(manager->FindDeviceHandle("usb:0xFE11:0x0A01:SNNEW", &dwHandle), 0);
    EXPECT_EQ(dwHandle, 5u);
    manager->DeleteAllItem();
    ASSERT_TRUE(AddDevice("AGAIN"));
    ASSERT_EQ(manager->FindDeviceHandle(nullptr, &dwHandle), 0);
    EXPECT_EQ(dwHandle, 1u);
}

// A name or alias equal byte for byte picks its device; else the one device whose name
// or alias equals it with letter case ignored; several such and none exact pick none.
// Serial numbers that differ in letter case alone are two devices, each named exactly;
// so are aliases, the one in other letters listed first.
TEST_F(ManagerFixture, ANamePicksTheDeviceItEqualsExactlyOrAloneInAnyCase)
{
    const char* const devices[][2] = {{"pvxcase", "front-desk"}, {"PVXCASE", ""}, {"", ""}, {"Solo", "Front-Desk"}};
    for (const auto& device : devices) ASSERT_TRUE(AddDevice(device[0], device[1])) << device[0];
    constexpr long kNone = -MOKU_NOT_FOUND_SCANNER, kAmbiguous = -MOKU_AMBIGUOUS_DEVICE_NAME;
    const struct {
        const char* name;
        long result;
        DWORD handle;  // 0: none
    } rows[] = {
        {"usb:0xFE11:0x0A01:pvxcase", 0, 1},   {"usb:0xFE11:0x0A01:PVXCASE", 0, 2},
        {"usb:0xFE11:0x0A01:PvxCase", kAmbiguous, 0}, {"USB:0xfe11:0x0a01:pvxCASE", kAmbiguous, 0},
        {"usb:0xFE11:0x0A01", 0, 3},           {"usb:0xfe11:0x0a01", 0, 3},
        {"usb:0xFE11:0x0A01:Solo", 0, 4},      {"USB:0XFE11:0X0A01:SOLO", 0, 4},
        {"Front-Desk", 0, 4},                  {"front-desk", 0, 1},
        {"FRONT-desk", kAmbiguous, 0},
        {"usb:0xFE11:0x0A01:pvxcas", kNone, 0}, {"usb:0xFE11:0x0A01:pvxcase:", kNone, 0},
        {"usb:0xFE11:0x0A01:Solo ", kNone, 0}, {"Front-Des", kNone, 0},
    };
    for (const auto& row : rows) {
        DWORD dwHandle = 0;
        EXPECT_EQ(manager->FindDeviceHandle(row.name, &dwHandle), row.result) << row.name;
        EXPECT_EQ(dwHandle, row.handle) << row.name;
    }
}

TEST_F(ManagerFixture, DeviceListRecord)
{
    ASSERT_TRUE(AddDevice("A1"));
    ASSERT_TRUE(AddDevice(""));
    DEVLIST* pList = nullptr;
    DWORD dwCount = 0;
    ASSERT_EQ(manager->GetDeviceInformationArray(&pList, &dwCount), 0);
    ASSERT_EQ(dwCount, 2u);
    DEVLISTENTRY* pFirst = pList->pEntry;
    EXPECT_STREQ(pFirst->DeviceName, "usb:0xFE11:0x0A01:A1");
    EXPECT_STREQ(pFirst->VendorName, "PELVOX");
    EXPECT_STREQ(pFirst->SerialNumber, "A1");
    EXPECT_STREQ(pFirst->Interface, "usb");
    EXPECT_EQ(+pFirst->VID, 0xFE11u);
    EXPECT_EQ(+pFirst->PID, 0x0A01u);
    EXPECT_EQ(+pFirst->Address, nullptr);
    ASSERT_EQ(pFirst->next, &pList->pEntry[1]);
    EXPECT_STREQ(pFirst->next->DeviceName, "usb:0xFE11:0x0A01");
    EXPECT_EQ(+pFirst->next->next, nullptr);

    // The caller's own list is filled in place.
    char szName[256] = {}, szVendor[64], szModel[64], szSerial[128], szInterface[10];
    DEVLISTENTRY entry = {szName, szVendor, szModel, szSerial, szInterface, 0, 0, nullptr, nullptr};
    DEVLIST own = {0, &entry};
    DEVLIST* pOwn = &own;
    ASSERT_EQ(manager->GetDeviceInformationArray(&pOwn, &dwCount), 0);
    EXPECT_EQ(dwCount, 1u);
    EXPECT_EQ(+own.Version, 200);
    EXPECT_STREQ(szName, "usb:0xFE11:0x0A01:A1");
}

TEST(IPAddressList, KeepsEachIdentifierOnce)
{
    DeleteIPAddressList();
    AddInIPAddressList("tcpip:10.0.0.1:9100");
    AddInIPAddressList("TCPIP:10.0.0.1:9100");
    AddInIPAddressList("tcpip:10.0.0.1");  // a prefix of a kept one
    EXPECT_EQ(IPAddressListSize(), 1u);
    AddInIPAddressList("tcpip:10.0.0.2");
    EXPECT_EQ(IPAddressListSize(), 2u);
    std::string longText(300, 'x');
    AddInIPAddressList(longText.c_str());
    EXPECT_EQ(IPAddressListSize(), 2u);
    DeleteIPAddressList();
    EXPECT_EQ(IPAddressListSize(), 0u);
}

}  // namespace
