// The driver library as its caller uses it: loaded with dlopen, bound by name, driven
// through the QV API against the emulated scanner (the stand-in libusb).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "qv/qv_api.h"
#include "tests/emulator/emulator_control.h"

namespace {

namespace emu = pelvox::emulator_control;

struct QvCalls {
    QVInitializeDriverProc InitializeDriver;
    QVTerminateDriverProc TerminateDriver;
    QVInitializeDeviceProc InitializeDevice;
    QVTerminateDeviceProc TerminateDevice;
    QVGetDeviceListProc GetDeviceList;
    QVGetDeviceAbilityProc GetDeviceAbility;
    QVDeviceStatusProc DeviceStatus;
    QVMemFreeProc MemFree;
};

QvCalls qv;
void* pDriverLibrary = nullptr;

// F is deduced as the bare function type, so the cast result fits whichever pointer type the field
// has. A failed ASSERT leaves only this helper, not the set-up that called it, so the remaining
// names are still looked up and every missing one gets its own message.
template <typename F>
void Bind(F*& pFunction, const char* szName)
{
    pFunction = reinterpret_cast<F*>(dlsym(pDriverLibrary, szName));
    ASSERT_NE(pFunction, nullptr) << szName;
}

// The high word is zero, so the control ID in the log can only come from the low word and reads
// ctrl=0x1234.
constexpr DWORD kCallerId = 0x00001234;

class OpenSequence : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The stand-in libusb goes into the global scope so its control calls are found.
        ASSERT_NE(dlopen("libusb-1.0.so.0", RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
        ASSERT_TRUE(emu::Present()) << "the stand-in libusb is not loaded";
        // RTLD_NOW resolves the library's undefined functions here, so a missing one fails this
        // load with a dlerror text instead of a later call. RTLD_LOCAL keeps the library's own
        // names out of the global scope; the tests reach them through this handle.
        pDriverLibrary = dlopen(QVLLD_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(pDriverLibrary, nullptr) << dlerror();
        Bind(qv.InitializeDriver, "QVInitializeDriver");
        Bind(qv.TerminateDriver, "QVTerminateDriver");
        Bind(qv.InitializeDevice, "QVInitializeDevice");
        Bind(qv.TerminateDevice, "QVTerminateDevice");
        Bind(qv.GetDeviceList, "QVGetDeviceList");
        Bind(qv.GetDeviceAbility, "QVGetDeviceAbility");
        Bind(qv.DeviceStatus, "QVDeviceStatus");
        Bind(qv.MemFree, "QVMemFree");
    }
    // Runs after a failed ASSERT as well, so no driver stays initialised for the next test. Some
    // tests have already terminated the driver or never started it, so this call has to bear being
    // repeated.
    void TearDown() override { qv.TerminateDriver(kCallerId); }

    // Has to come before QVInitializeDriver, since the devices listed there are the ones this
    // profile describes. Clearing the log drops the exchanges of earlier tests, which LogHas would
    // otherwise find.
    static void UseProfile(const std::string& text)
    {
        ASSERT_TRUE(emu::LoadProfile(text)) << text;
        emu::ClearLog();
    }

    // The names of the listed devices.
    static std::vector<std::string> DeviceNames()
    {
        void* pList = nullptr;
        DWORD dwCount = 0;
        EXPECT_EQ(qv.GetDeviceList(kCallerId, &pList, &dwCount), 0);
        std::vector<std::string> names;
        // A null list gives an empty vector instead of a crash, and the size comparison below then
        // demands a count of 0 as well.
        for (DEVLISTENTRY* p = pList ? static_cast<DEVLIST*>(pList)->pEntry : nullptr; p; p = p->next)
            names.push_back(p->DeviceName);
        EXPECT_EQ(names.size(), dwCount);
        return names;
    }

    // Looks for one unbroken piece of text, so a needle such as "SECOND cmd=E2" ties the command
    // to that serial number, while " cmd=" alone matches an exchange with whichever device.
    static bool LogHas(const std::string& text) { return emu::Log().find(text) != std::string::npos; }
};

TEST_F(OpenSequence, ListsOpensAndDescribesTheScanner)
{
    UseProfile("device serial=PVX-1 manufacturer=PELVOX product=pelvox_lima firmware=0100\n");
    ASSERT_EQ(qv.InitializeDriver(kCallerId), 0);

    void* pList = nullptr;
    DWORD dwCount = 0;
    ASSERT_EQ(qv.GetDeviceList(kCallerId, &pList, &dwCount), 0);
    ASSERT_EQ(dwCount, 1u);
    DEVLISTENTRY* pEntry = static_cast<DEVLIST*>(pList)->pEntry;
    EXPECT_STREQ(pEntry->DeviceName, "usb:0xFE11:0x0A01:PVX-1");
    EXPECT_STREQ(pEntry->VendorName, "PELVOX");
    EXPECT_STREQ(pEntry->ModelName, "pelvox_lima");
    EXPECT_STREQ(pEntry->SerialNumber, "PVX-1");
    EXPECT_STREQ(pEntry->Interface, "usb");
    // The unary plus passes a promoted copy, so a narrow field is compared and printed as a number
    // and no reference to the field itself is taken.
    EXPECT_EQ(+pEntry->VID, 0xFE11u);

    DWORD dwHandle = 0;
    // A null name leaves the choice to the driver; with one scanner listed it gives handle 1.
    ASSERT_EQ(qv.InitializeDevice(kCallerId, nullptr, &dwHandle), 0);
    EXPECT_EQ(dwHandle, 1u);
    // The inquiry is read in two steps, with the caller's control ID in every block.
    EXPECT_TRUE(LogHas("PVX-1 cmd=E2 ctrl=0x1234"));

    void* pAbility = nullptr;
    // The driver allocates this block and the caller gives it back through QVMemFree. The cast
    // holds only for the version 200 layout, which is why Version is checked first.
    ASSERT_EQ(qv.GetDeviceAbility(kCallerId, &dwHandle, &pAbility), 0);
    auto* a = static_cast<DEVICEABILITY_VER200*>(pAbility);
    EXPECT_EQ(+a->Version, 200);
    EXPECT_STREQ(a->pVendorName, "PELVOX");
    EXPECT_STREQ(a->pModelName, "pelvox_lima");
    EXPECT_STREQ(a->pFWVersion, "0100");
    EXPECT_STREQ(a->pPortType, "USB");
    EXPECT_EQ(+a->BaseRes, 300);
    EXPECT_EQ(+a->ADFMaxWidth, 2550u);
    EXPECT_EQ(+a->MinimumRes, 75);  // the reference model's minimum
    EXPECT_EQ(+a->LineartPixelBound, 8);
    EXPECT_EQ(qv.MemFree(kCallerId, pAbility), 0);

    EXPECT_EQ(qv.DeviceStatus(kCallerId, &dwHandle), 0);
    // A second open of an initialised device resets it with the general write of tag
    // 0x4014 (data-type code 0x00FF) instead of running the set-up again.
    emu::ClearLog();
    DWORD dwAgain = 0;
    // pEntry still points into the list fetched before the first open, so that list has to stay
    // valid while devices are opened.
    EXPECT_EQ(qv.InitializeDevice(kCallerId, pEntry->DeviceName, &dwAgain), 0);
    EXPECT_EQ(dwAgain, 1u);
    EXPECT_TRUE(LogHas("cmd=AA")) << emu::Log();
    EXPECT_TRUE(LogHas("code=0x00FF")) << emu::Log();
    EXPECT_EQ(qv.TerminateDevice(kCallerId, &dwHandle), 0);
}

// The low word of the caller identifier is the control ID unless it is zero; then the high word is
// used. 0x55550007 gives 0x0007, and 0xABCD0000, whose low word is zero, gives 0xabcd.
TEST_F(OpenSequence, ControlIdFromTheCallerIdentifier)
{
    struct {
        DWORD dwCallerId;
        const char* szCtrl;
    } cases[] = {{0xABCD0000, "ctrl=0xabcd"}, {0x55550007, "ctrl=0x0007"}};
    for (const auto& c : cases) {
        UseProfile("device serial=PVX-1\n");
        ASSERT_EQ(qv.InitializeDriver(c.dwCallerId), 0);
        DWORD dwHandle = 0;
        ASSERT_EQ(qv.InitializeDevice(c.dwCallerId, nullptr, &dwHandle), 0);
        std::string log = emu::Log();
        // Makes the search independent of the letter case of hex digits. The inner cast matters
        // because tolower is undefined for negative char values.
        for (char& ch : log) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(log.find(c.szCtrl), std::string::npos) << log.substr(0, 300);
        // Ends the driver under the identifier that started it, so the next pass initialises
        // afresh with its own.
        qv.TerminateDriver(c.dwCallerId);
    }
}

TEST_F(OpenSequence, HandlesFollowTheListingAndUnknownOnesAreRefused)
{
    UseProfile("device serial=SN repeat=128\n");
    ASSERT_EQ(qv.InitializeDriver(kCallerId), 0);
    // 127 handles; the 128th device is not listed.
    std::vector<std::string> names = DeviceNames();
    ASSERT_EQ(names.size(), 127u);
    DWORD dwHandle = 0;
    // A name in other letters finds the one device it names.
    ASSERT_EQ(qv.InitializeDevice(kCallerId, const_cast<char*>("USB:0xfe11:0x0a01:sn-127"), &dwHandle), 0);
    // The handle is the device's place in the list counted from 1, so the serial ending in 127
    // yields 127.
    EXPECT_EQ(dwHandle, 127u);
    ASSERT_EQ(qv.InitializeDevice(kCallerId, const_cast<char*>("usb:0xFE11:0x0A01:SN-3"), &dwHandle), 0);
    EXPECT_EQ(dwHandle, 3u);

    // A preset value shows that a refused open leaves the caller's handle alone.
    DWORD dwUnchanged = 77;
    EXPECT_EQ(qv.InitializeDevice(kCallerId, const_cast<char*>("usb:0xFE11:0x0A01:SN-128"), &dwUnchanged), -2019);
    EXPECT_EQ(dwUnchanged, 77u);
    // A missing handle pointer is a bad argument (-2005), not an unknown device (-2019).
    EXPECT_EQ(qv.InitializeDevice(kCallerId, nullptr, nullptr), -2005);
    void* pAbility = nullptr;
    // One past the last handle given out, the nearest value that must be refused.
    DWORD dwUnknown = 128;
    EXPECT_EQ(qv.GetDeviceAbility(kCallerId, &dwUnknown, &pAbility), -2019);
    EXPECT_EQ(qv.DeviceStatus(kCallerId, &dwUnknown), -2019);
    EXPECT_EQ(qv.TerminateDevice(kCallerId, &dwUnknown), -2019);

    // A rebuilt list counts from 1 again.
    UseProfile("device serial=A\ndevice serial=B\n");
    // Initialising again without terminating first must replace the 127 old entries, not add to
    // them.
    ASSERT_EQ(qv.InitializeDriver(kCallerId), 0);
    EXPECT_EQ(DeviceNames(), (std::vector<std::string>{"usb:0xFE11:0x0A01:A", "usb:0xFE11:0x0A01:B"}));
}

TEST_F(OpenSequence, EqualIdsAreToldApartBySerial)
{
    UseProfile("device serial=FIRST\ndevice serial=SECOND\n");
    ASSERT_EQ(qv.InitializeDriver(kCallerId), 0);
    emu::ClearLog();
    DWORD dwHandle = 0;
    ASSERT_EQ(qv.InitializeDevice(kCallerId, const_cast<char*>("usb:0xFE11:0x0A01:SECOND"), &dwHandle), 0);
    EXPECT_EQ(dwHandle, 2u);
    EXPECT_TRUE(LogHas("SECOND cmd=E2"));
    EXPECT_FALSE(LogHas("FIRST cmd=E2"));
}

// Of two scanners whose serial numbers differ in letter case alone, each opens by its exact
// name (the exchanges go to it), and a third spelling opens neither.
TEST_F(OpenSequence, SerialsThatDifferInCaseAloneOpenByTheirExactNames)
{
    UseProfile("device serial=pvxcase\ndevice serial=PVXCASE\n");
    ASSERT_EQ(qv.InitializeDriver(kCallerId), 0);
    for (const char* szSerial : {"PVXCASE", "pvxcase"}) {
        emu::ClearLog();
        DWORD dwHandle = 0;
        const std::string name = std::string("usb:0xFE11:0x0A01:") + szSerial;
        ASSERT_EQ(qv.InitializeDevice(kCallerId, const_cast<char*>(name.c_str()), &dwHandle), 0) << szSerial;
        // Handles follow the profile order: pvxcase is 1 and PVXCASE is 2. Asking for the
        // upper-case one first would expose a match that ignores case and stops at the first
        // device.
        EXPECT_EQ(dwHandle, szSerial[0] == 'p' ? 1u : 2u);
        EXPECT_TRUE(LogHas(std::string(szSerial) + " cmd=E2")) << emu::Log();
        EXPECT_FALSE(LogHas(std::string(szSerial[0] == 'p' ? "PVXCASE" : "pvxcase") + " cmd=")) << emu::Log();
    }
    emu::ClearLog();
    DWORD dwUnchanged = 77;
    // Ignoring case, this name fits both devices, so it is refused with a code of its own instead
    // of the -2019 for a name that fits none.
    EXPECT_EQ(qv.InitializeDevice(kCallerId, const_cast<char*>("usb:0xFE11:0x0A01:PvxCase"), &dwUnchanged), -2046);
    EXPECT_EQ(dwUnchanged, 77u);
    EXPECT_FALSE(LogHas(" cmd=")) << emu::Log();
}

TEST_F(OpenSequence, EndpointsDecideWhetherADeviceIsListed)
{
    // No interrupt endpoint: listed and opened (only the button read would fail).
    UseProfile("device serial=NOINT endpoints=81:02,02:02\ndevice serial=NOBULK endpoints=81:02,83:03\n");
    // Endpoints are written as address:type, where 02 is bulk, 03 is interrupt and the address bit
    // 0x80 means input. NOBULK has bulk in and interrupt but no bulk out, so it is neither listed
    // nor found by name.
    ASSERT_EQ(qv.InitializeDriver(kCallerId), 0);
    EXPECT_EQ(DeviceNames(), std::vector<std::string>{"usb:0xFE11:0x0A01:NOINT"});
    DWORD dwHandle = 0;
    EXPECT_EQ(qv.InitializeDevice(kCallerId, nullptr, &dwHandle), 0);
    EXPECT_EQ(qv.InitializeDevice(kCallerId, const_cast<char*>("usb:0xFE11:0x0A01:NOBULK"), &dwHandle), -2019);
}

TEST_F(OpenSequence, FailedExchangesGiveSystemError)
{
    // The faults hit the inquiry at different stages, yet all must come back as -2023. The driver
    // still initialises under each of them, so listing does not depend on this inquiry.
    const char* faults[] = {
        "fault ctrlid cmd=0xE2 where=status\n",
        "fault status cmd=0xE2 value=5\n",
        "fault usb cmd=0xE2 endpoint=bulk_in error=io\n",
        "fault usb cmd=0xE2 endpoint=control error=pipe\n",
    };
    for (const char* szFault : faults) {
        UseProfile(std::string("device serial=PVX-1\n") + szFault);
        ASSERT_EQ(qv.InitializeDriver(kCallerId), 0) << szFault;
        DWORD dwHandle = 0;
        EXPECT_EQ(qv.InitializeDevice(kCallerId, nullptr, &dwHandle), -2023) << szFault;
        qv.TerminateDriver(kCallerId);
    }
}

TEST_F(OpenSequence, CheckConditionReportsTheSense)
{
    // The inquiry meets a check condition: the request sense that follows decides.
    UseProfile("device serial=PVX-1\nfault cover_open cmd=0xE2\n");
    ASSERT_EQ(qv.InitializeDriver(kCallerId), 0);
    DWORD dwHandle = 0;
    // -2014 comes from the sense data fetched with command E3, unlike the plain -2023 for a broken
    // exchange.
    EXPECT_EQ(qv.InitializeDevice(kCallerId, nullptr, &dwHandle), -2014);
    EXPECT_TRUE(LogHas("PVX-1 cmd=E3 ctrl=0x1234 arg=0"));
    // The failed open left the handle usable; the next open succeeds.
    EXPECT_EQ(qv.DeviceStatus(kCallerId, &dwHandle), 0);
    EXPECT_EQ(qv.InitializeDevice(kCallerId, nullptr, &dwHandle), 0);
}

TEST_F(OpenSequence, InquiryOffsetsBeyondTheDataAreAbsent)
{
    // Only 100 bytes are sent: the texts (at offsets past 100) and tables are absent.
    UseProfile("device serial=PVX-1\ninquiry length=100\n");
    ASSERT_EQ(qv.InitializeDriver(kCallerId), 0);
    DWORD dwHandle = 0;
    ASSERT_EQ(qv.InitializeDevice(kCallerId, nullptr, &dwHandle), 0);
    void* pAbility = nullptr;
    ASSERT_EQ(qv.GetDeviceAbility(kCallerId, &dwHandle, &pAbility), 0);
    auto* a = static_cast<DEVICEABILITY_VER200*>(pAbility);
    // Absent texts are empty strings, not null pointers: EXPECT_STREQ would fail on null.
    EXPECT_STREQ(a->pVendorName, "");
    EXPECT_STREQ(a->pModelName, "");
    EXPECT_EQ(+a->LongPageLengthIndex, 0);
    EXPECT_EQ(+a->FrontADFBackground_R, 0);  // byte 103 lies beyond the data
    EXPECT_EQ(+a->BaseRes, 300);
}

TEST_F(OpenSequence, RefusedInquiryVersionFailsTheOpen)
{
    // Changes byte 2 of the inquiry answer. The test asks only that the open fails, not for a
    // particular code.
    UseProfile("device serial=PVX-1\ninquiry 2=1\n");
    ASSERT_EQ(qv.InitializeDriver(kCallerId), 0);
    DWORD dwHandle = 0;
    EXPECT_NE(qv.InitializeDevice(kCallerId, nullptr, &dwHandle), 0);
}

TEST_F(OpenSequence, CallsWithoutADriver)
{
    DWORD dwHandle = 1;
    // Closing a device with no driver running counts as done, whereas with a driver running an
    // unknown handle gives -2019.
    EXPECT_EQ(qv.TerminateDevice(kCallerId, &dwHandle), 0);
    EXPECT_EQ(qv.InitializeDevice(kCallerId, nullptr, &dwHandle), -2019);
    EXPECT_EQ(qv.DeviceStatus(kCallerId, &dwHandle), -2019);
}

}  // namespace
