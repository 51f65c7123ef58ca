// NVM, general tags, sensors and eject through the QV exports against the scanner
// emulator (the stand-in libusb-1.0): what the device holds comes back byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "qv/qv_api.h"
#include "tests/emulator/emulator_control.h"

namespace {

namespace emu = pelvox::emulator_control;

// Reads and writes the scanner's NVM, tags and sensors through the QV exports and checks what the
// emulated device holds. Open loads a profile, initialises the driver and opens the device, in
// that order, and leaves the handle in the fixture, whose address goes into each later device
// call. Results are judged by the returned records and by the emulator's command log. TearDown
// ends the driver after each test.
constexpr DWORD kCallerId = 0x00001234;

class EmulatedDevice : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves a test early, so the next test does not start with an open
    // driver.
    void TearDown() override { QVTerminateDriver(kCallerId); }

    // Loads the profile and opens its first device; the open's own result.
    long Open(const std::string& profile)
    {
        EXPECT_TRUE(emu::Present()) << "the stand-in libusb is not loaded";
        EXPECT_TRUE(emu::LoadProfile(profile)) << profile;
        EXPECT_EQ(QVInitializeDriver(kCallerId), 0);
        // The log is emptied before the device is opened, so it still contains the commands of the
        // set-up. A test that looks for a command the set-up sends too must clear it again.
        emu::ClearLog();
        return QVInitializeDevice(kCallerId, nullptr, &dwHandle);
    }

    // The call is not told the size of the storage, so Record has to be the version the profile's
    // nvm setting selects.
    template <typename Record>
    Record ReadBlock()
    {
        Record r;
        // Bytes the driver fails to write stay 0xEE and cannot pass for a zero from the device.
        std::memset(&r, 0xEE, sizeof r);
        // A pointer that is not null makes the driver fill the caller's storage. Tag 0 in the call
        // below stands for the whole block.
        void* p = &r;
        EXPECT_EQ(QVReadNVMData(kCallerId, &dwHandle, &p, 0), 0);
        return r;
    }

    static bool LogHas(const std::string& text) { return emu::Log().find(text) != std::string::npos; }

    DWORD dwHandle = 0;
};

TEST_F(EmulatedDevice, VersionOneBlockReadsAsTheDeviceHoldsIt)
{
    ASSERT_EQ(Open("device serial=NVM-ONE nvm=1\n"), 0);
    const NVMDATA_VER100 r = ReadBlock<NVMDATA_VER100>();
    EXPECT_EQ(+r.CtrlID, 0x1234);
    EXPECT_EQ(+r.Version, 100);
    EXPECT_EQ(+r.Size, 132);
    EXPECT_EQ(+r.PadScanCount, 1234u);
    EXPECT_EQ(+r.ADFSingleModeScanCount, 567u);
    EXPECT_EQ(+r.ADFDuplexModeScanCount, 89u);
    EXPECT_EQ(+r.BornMonth, 3);
    EXPECT_EQ(+r.BornDay, 14);
    EXPECT_EQ(+r.FirstScanYear, 2023);
    EXPECT_EQ(+r.VerticalMagnification, 1000);
    EXPECT_EQ(std::string(r.SN), "NVM-ONE");
    EXPECT_EQ(+r.PowerSavingTime, 15);
    EXPECT_EQ(+r.RollerCount, 4321u);
    EXPECT_EQ(+r.JamCount, 2u);
    EXPECT_EQ(std::string(r.IdentifyInfo), "PELVOX");
    EXPECT_EQ(+r.PowerOffTime, 240);
    EXPECT_EQ(+r.PowerOnTime, 100u);
}

TEST_F(EmulatedDevice, VersionTwoBlockWritesAndReadsBackByteForByte)
{
    ASSERT_EQ(Open("device serial=NVM-TWO nvm=2\n"), 0);
    NVMDATA_VER200 r = ReadBlock<NVMDATA_VER200>();
    EXPECT_EQ(+r.Version, 200);
    EXPECT_EQ(+r.Size, 262);
    EXPECT_EQ(+r.MultifeedCount, 3u);
    EXPECT_EQ(std::string(r.SN), "NVM-TWO");
    EXPECT_EQ(+r.PowerOnTime, 100u);

    r.JamCount = 99;
    r.FirstScanYear = 2030;
    r.PickupRollerCount = 0x01020304;
    std::memcpy(r.FormalName, "FORMAL", 7);
    // Tag 0 writes the whole block, and the length argument may be 0. The log shows 263 bytes, one
    // more than the 262 of the record.
    ASSERT_EQ(QVWriteNVMData(kCallerId, &dwHandle, 0, 0, &r, 1), 0);
    EXPECT_TRUE(LogHas("code=0x0085 len=263"));
    const NVMDATA_VER200 back = ReadBlock<NVMDATA_VER200>();
    // Comparing the whole record also proves that the fields not changed above survive the write.
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);

    NVMDATA_VER100 wrongVersion;
    std::memset(&wrongVersion, 0, sizeof wrongVersion);
    // The record's version must be the device's own: a version 100 record is refused by a version
    // 200 device with -2005.
    wrongVersion.Version = 100;
    EXPECT_EQ(QVWriteNVMData(kCallerId, &dwHandle, 0, 0, &wrongVersion, 1), -2005);
}

TEST_F(EmulatedDevice, TagWritesReachTheBlockAndReadBack)
{
    ASSERT_EQ(Open("device serial=TAGS nvm=2\n"), 0);
    // Tags 6 and 7 are single words that must also show up in the block, as PowerSavingTime and
    // PowerOffTime.
    WORD wSaving = 30, wOff = 60;
    ASSERT_EQ(QVWriteNVMData(kCallerId, &dwHandle, 6, 2, &wSaving, 1), 0);
    ASSERT_EQ(QVWriteNVMData(kCallerId, &dwHandle, 7, 2, &wOff, 1), 0);
    const NVMDATA_VER200 r = ReadBlock<NVMDATA_VER200>();
    EXPECT_EQ(+r.PowerSavingTime, 30);
    EXPECT_EQ(+r.PowerOffTime, 60);

    DWORD dwCount = 0xCAFE0001;
    ASSERT_EQ(QVWriteNVMData(kCallerId, &dwHandle, 12, 3, &dwCount, 1), 0);
    const WORD wWords[3] = {0x0102, 0x0304, 0x0506};
    ASSERT_EQ(QVWriteNVMData(kCallerId, &dwHandle, 3, 6, const_cast<WORD*>(wWords), 1), 0);
    // A null pointer makes the driver allocate the value, which then has to go back through
    // QVMemFree. The pointer is set to null again before each further read, because otherwise the
    // driver would be handed the freed address as storage.
    void* pValue = nullptr;
    ASSERT_EQ(QVReadNVMData(kCallerId, &dwHandle, &pValue, 12), 0);
    EXPECT_EQ(std::memcmp(pValue, &dwCount, 4), 0);
    QVMemFree(kCallerId, pValue);
    pValue = nullptr;
    ASSERT_EQ(QVReadNVMData(kCallerId, &dwHandle, &pValue, 3), 0);
    EXPECT_EQ(std::memcmp(pValue, wWords, 6), 0);
    QVMemFree(kCallerId, pValue);
    pValue = nullptr;
    ASSERT_EQ(QVReadNVMData(kCallerId, &dwHandle, &pValue, 6), 0);
    EXPECT_EQ(std::memcmp(pValue, &wSaving, 2), 0);
    QVMemFree(kCallerId, pValue);
}

TEST_F(EmulatedDevice, VersionOneDeviceRefusesVersionTwoTags)
{
    ASSERT_EQ(Open("device serial=OLD nvm=1\n"), 0);
    DWORD dwValue = 1;
    void* pValue = nullptr;
    EXPECT_EQ(QVReadNVMData(kCallerId, &dwHandle, &pValue, 11), -2005);
    EXPECT_EQ(QVWriteNVMData(kCallerId, &dwHandle, 16, 2, &dwValue, 1), -2005);
    // Tag 10 still works on a version one block, so the refusals above depend on the tag and not
    // on the device as a whole.
    EXPECT_EQ(QVReadNVMData(kCallerId, &dwHandle, &pValue, 10), 0);
    QVMemFree(kCallerId, pValue);
}

TEST_F(EmulatedDevice, TestAndInitializeOfTheNVM)
{
    ASSERT_EQ(Open("device serial=INIT nvm=2\n"), 0);
    // The block is read before and after QVTestNVM because the test must leave the contents as
    // they were.
    const NVMDATA_VER200 before = ReadBlock<NVMDATA_VER200>();
    EXPECT_EQ(QVTestNVM(kCallerId, &dwHandle), 0);
    const NVMDATA_VER200 after = ReadBlock<NVMDATA_VER200>();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

    NVMINITIALIZE_VER200 init;
    std::memset(&init, 0, sizeof init);
    init.Version = 200;
    std::memcpy(init.SN, "FRESH-01", 8);
    init.CCDType = 2;
    init.FunctionIndex = 5;
    ASSERT_EQ(QVInitializeNVM(kCallerId, &dwHandle, &init), 0);
    const NVMDATA_VER200 fresh = ReadBlock<NVMDATA_VER200>();
    std::time_t now = std::time(nullptr);
    // The initialised block carries the current local date as its born date. tm_year counts from
    // 1900, so that is added before comparing.
    std::tm today{};
    localtime_r(&now, &today);
    EXPECT_EQ(+fresh.PadScanCount, 0u);
    EXPECT_EQ(+fresh.RollerCount, 0u);
    EXPECT_EQ(+fresh.FirstScanYear, 0);
    EXPECT_EQ(+fresh.BornDay, today.tm_mday);
    EXPECT_EQ(+fresh.BornYear, today.tm_year + 1900);
    EXPECT_EQ(std::string(fresh.SN), "FRESH-01");
    EXPECT_EQ(+fresh.CCDType, 2);
    EXPECT_EQ(+fresh.FunctionIndex, 5);
    // Both power times hold 15 and 240 although the init record does not set them, while the
    // counters start at 0.
    EXPECT_EQ(+fresh.PowerSavingTime, 15);
    EXPECT_EQ(+fresh.PowerOffTime, 240);
}

TEST_F(EmulatedDevice, NVMLengthBeyondItsRecordFailsTheSetUp)
{
    // Each length exceeds its record: 263 is one more than the 262 bytes of version two, 200 is
    // more than the 132 of version one, and 65535 is the largest value of a word. The error comes
    // from opening the device, not from a later read.
    for (const char* szProfile : {"device serial=LONG2 nvm=2\nnvm length=263\n", "device serial=LONG1 nvm=1\nnvm length=200\n",
                                  "device serial=HUGE nvm=2\nnvm length=65535\n"}) {
        EXPECT_EQ(Open(szProfile), -2023) << szProfile;
        // Open initialises the driver on every round, so the round before is ended here.
        QVTerminateDriver(kCallerId);
    }
}

TEST_F(EmulatedDevice, OverscanAndLongPageTags)
{
    ASSERT_EQ(Open("device serial=TAGS\n"), 0);
    const WORD kExpected[8] = {200, 0, 200, 0, 200, 0, 200, 0};
    for (DWORD tag = 1; tag <= 8; ++tag) {
        // Half of the expected values are 0, so the preset 0xFFFF tells a real answer from an
        // untouched variable.
        WORD wValue = 0xFFFF;
        // The argument after the handle is 1 for a read and 2 for a write. After the tag come the
        // item type, 6 for bytes, 7 for words and 8 for double words, and the count in items, not
        // bytes.
        ASSERT_EQ(QVGeneralOperation(kCallerId, &dwHandle, 1, tag, 7, 1, &wValue), 0);
        EXPECT_EQ(wValue, kExpected[tag - 1]) << tag;
    }
    LONGPAGELENGTHINDEX table[3];
    ASSERT_EQ(QVGeneralOperation(kCallerId, &dwHandle, 1, TAG_LONG_PAGE_LENGTH_TABLE, 6, sizeof table, table), 0);
    const BYTE kResolutions[3] = {15, 30, 60};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(+table[i].Description, i + 1);
        EXPECT_EQ(+table[i].ResDivideTen, kResolutions[i]);
        // The length halves as the resolution doubles: 36000, 18000 and 9000 for 15, 30 and 60.
        EXPECT_EQ(+table[i].Length, 36000u >> i);
    }
    BYTE bFlag = 0xFF;
    ASSERT_EQ(QVGeneralOperation(kCallerId, &dwHandle, 1, 20, 6, 1, &bFlag), 0);
    EXPECT_EQ(bFlag, 0);
    DWORD dwLength = 0;
    EXPECT_EQ(QVGeneralOperation(kCallerId, &dwHandle, 1, 29, 8, 1, &dwLength), -2005);
}

TEST_F(EmulatedDevice, DeviceRecordTagsTravelWithTheirCodes)
{
    ASSERT_EQ(Open("device serial=REC\ninquiry 96=0x70 97=0x89 120=0x0D\n"), 0);
    BYTE bSetting[16] = {1, 2, 3, 4};
    EXPECT_EQ(QVGeneralOperation(kCallerId, &dwHandle, 2, 0x400B, 6, sizeof bSetting, bSetting), 0);
    EXPECT_EQ(QVGeneralOperation(kCallerId, &dwHandle, 1, 25, 6, sizeof bSetting, bSetting), 0);
    WORD wWords[14];
    EXPECT_EQ(QVGeneralOperation(kCallerId, &dwHandle, 1, 31, 7, 14, wWords), 0);
    BYTE bRecords[520];
    EXPECT_EQ(QVGeneralOperation(kCallerId, &dwHandle, 1, 27, 6, sizeof bRecords, bRecords), 0);
    const std::string log = emu::Log();
    // The logged lengths include a header before the data: 16 bytes travel as 20, 14 words as 32,
    // and the 520 record bytes as 527. AA is the write and A8 the read.
    for (const char* szLine : {"cmd=AA ctrl=0x1234 code=0x00E0 len=20", "cmd=A8 ctrl=0x1234 code=0x00E0 len=20",
                               "cmd=A8 ctrl=0x1234 code=0x00D5 len=32", "cmd=A8 ctrl=0x1234 code=0x00E2 len=527"})
        EXPECT_NE(log.find(szLine), std::string::npos) << szLine << "\n" << log;
}

TEST_F(EmulatedDevice, FeederSensorEjectAndReset)
{
    ASSERT_EQ(Open("device serial=FEED\nsheets count=1\n"), 0);
    long lSensor = 0;
    BYTE bStatus = 0;
    ASSERT_EQ(QVSensorStatus(kCallerId, &dwHandle, &lSensor, &bStatus, 0), 0);
    EXPECT_EQ(bStatus, 1);
    EXPECT_EQ(QVReleasePaper(kCallerId, &dwHandle, 1, 1, 0), 0);
    EXPECT_TRUE(LogHas("code=0x0099 len=7"));

    // The reset record of general write tag 0x4014 restarts the device.
    BYTE bReset[8] = {};
    // Opening the device already logged an inquiry, so without this the check for cmd=E2 would
    // pass even if the reset did not set the device up again.
    emu::ClearLog();
    EXPECT_EQ(QVGeneralOperation(kCallerId, &dwHandle, 2, 0x4014, 6, sizeof bReset, bReset), 0);
    EXPECT_TRUE(LogHas("cmd=E2"));
    EXPECT_TRUE(LogHas("code=0x00FF len=12"));

    // The driver is still running here, so this also needs QVInitializeDriver to return 0 on a
    // repeated call. The new profile has no sheets, and the feeder sensor must change from 1 to 0.
    ASSERT_EQ(Open("device serial=EMPTY\n"), 0);
    ASSERT_EQ(QVSensorStatus(kCallerId, &dwHandle, &lSensor, &bStatus, 0), 0);
    EXPECT_EQ(bStatus, 0);
}

}  // namespace
