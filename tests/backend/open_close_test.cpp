// Opening and closing against stand-in driver and image libraries: what each open
// step calls, and that close (or exit) undoes exactly the steps that succeeded.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "backend/backend_globals.h"
#include "backend/binding/device_discovery.h"
#include "backend/binding/library_binding.h"
#include "backend/sane/sane_entry_points.h"
#include "backend/sanei/sanei_debug.h"
#include "tests/backend/fake_world.h"
#include "tests/backend/packed_field.h"

namespace {

const std::string kDriverDir = FAKE_DRIVER_DIR;
const std::string kVeltroDir = FAKE_VELTRO_DIR;

// RTLD_NOLOAD returns a handle only if the library is already in the process, so the question
// itself loads nothing. A handle that does come back adds a reference, which has to be given up
// again or the library would stay loaded because of this check.
bool Loaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

class OpenClose : public testing::Test {
protected:
    void SetUp() override
    {
        g_world.Reset();
        ASSERT_EQ(sane_pelvox_adv_init(nullptr, nullptr), SANE_STATUS_GOOD);
        // The folder table keeps bare pointers, which stay valid because the strings have static
        // storage.
        g_LibraryFolders[0] = kDriverDir.c_str();
        g_LibraryFolders[1] = kVeltroDir.c_str();
    }

    void TearDown() override
    {
        sane_pelvox_adv_exit();
        g_LibraryFolders[0] = saved_[0];
        g_LibraryFolders[1] = saved_[1];
    }

    // The model becomes part of the library's file name: "fakeqv" stands for fakeqv_x64.so.1.0 in
    // the driver folder. The device name is the same on every call, so a test that changes models
    // empties the list first.
    void ListScanner(const char* model)
    {
        ASSERT_EQ(AppendDevice("libusb:001:002", "Pelvox", model, "Scanner"), SANE_STATUS_GOOD);
    }

    // Returns the scanner structure behind the handle, or null when the open gave no handle. The
    // handle starts as 0x1, not null, so that the null check after a failure proves that the open
    // itself cleared it.
    Qorvane_Scanner* Open(SANE_Status expected = SANE_STATUS_GOOD)
    {
        handle_ = reinterpret_cast<SANE_Handle>(0x1);
        EXPECT_EQ(sane_pelvox_adv_open("libusb:001:002", &handle_), expected);
        if (expected != SANE_STATUS_GOOD) {
            EXPECT_EQ(handle_, nullptr);
        }
        return handle_ ? g_pCurrentScanner : nullptr;
    }
    SANE_Handle handle_ = nullptr;  // of the last Open

    // Looks at the backend's own record (library handles and step flags) and also asks the loader,
    // since a cleared pointer alone would not show that the library was really unloaded. The flags
    // are read through g_pInitStatus, which must therefore outlive the close.
    static void ExpectNothingLeft()
    {
        EXPECT_EQ(g_hDLL, nullptr);
        EXPECT_EQ(g_hVeltroLib, nullptr);
        EXPECT_FALSE(Loaded(kDriverDir + "/fakeqv_x64.so.1.0"));
        EXPECT_FALSE(Loaded(kVeltroDir + "/" + kVeltroFileName));
        const InitStatusStuff& st = *g_pInitStatus;
        EXPECT_FALSE(st.loadLLD_success || st.loadKZ_success || st.init_KZ_success ||
                     st.init_driver_success || st.init_device_success);
    }

    // Filled when the fixture is constructed, before SetUp overwrites the folders, so TearDown
    // puts back the original pointers.
    const char* saved_[2] = {g_LibraryFolders[0], g_LibraryFolders[1]};
};

struct FailureCase {
    const char* label;
    const char* failingCall;  // a call name or "tag N"
    long result;
    SANE_Status status;
    std::string openCalls;
    const char* undoCalls;
};

// googletest finds this by the argument's type and prints the label in place of the object's
// bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class OpenFailure : public OpenClose, public testing::WithParamInterface<FailureCase> {};

TEST_P(OpenFailure, UndoesExactlyTheStepsThatSucceeded)
{
    const FailureCase& c = GetParam();
    const std::string failing = c.failingCall;
    // A prefix test: "tag 28" gives substr(4) = "28", so the result is set for tag 28 alone; any
    // other text is the name of a call.
    if (failing.rfind("tag ", 0) == 0)
        g_world.tagResults[std::stoul(failing.substr(4))] = c.result;
    else
        g_world.results[failing] = c.result;
    ListScanner("fakeqv");

    // The front end holds no handle of a failed open to close: the open undoes its steps.
    Open(c.status);
    // The space is added only when there are undo calls, since the journal has no trailing one:
    // the ImageLibraryInit case expects just "InitializeLib".
    const std::string undo = c.undoCalls;
    EXPECT_EQ(Journal(), c.openCalls + (undo.empty() ? "" : " " + undo));
    ExpectNothingLeft();
    EXPECT_EQ(g_pCurrentDev, nullptr);

    g_world.journal.clear();
    CloseDriver();  // what sane_exit runs: nothing is left to undo
    EXPECT_EQ(Journal(), "");
}

// The order is part of the check. Each QVMemFree follows a read that succeeded; the Ability and
// Nvm cases end at the failing read, with no free after it.
constexpr const char* kOpenCallsToLongPageTable =
    "InitializeLib QVInitializeDriver QVInitializeDevice QVGetDeviceAbility QVMemFree "
    "QVReadNVMData QVMemFree tag 1 tag 2 tag 3 tag 4 tag 28";
const std::string kAllOpenCalls = std::string(kOpenCallsToLongPageTable) + " tag 32";
// Not the reverse of the opening order: the image library is initialized first and also terminated
// first, then the device, then the driver.
constexpr const char* kUndoAll = "TerminateLib QVTerminateDevice QVTerminateDriver";

// The failing step is not itself undone. With DeviceInit, for example, the image library and the
// driver are up, so the undo is "TerminateLib QVTerminateDriver" without QVTerminateDevice; from
// Ability on, the device is up too and every case expects kUndoAll.
INSTANTIATE_TEST_SUITE_P(
    EachStep, OpenFailure,
    testing::Values(
        FailureCase{"ImageLibraryInit", "InitializeLib", -4001, SANE_STATUS_IO_ERROR,
                    "InitializeLib", ""},
        FailureCase{"DriverInit", "QVInitializeDriver", -2006, SANE_STATUS_NO_MEM,
                    "InitializeLib QVInitializeDriver", "TerminateLib"},
        FailureCase{"DeviceInit", "QVInitializeDevice", -2019, SANE_STATUS_INVAL,
                    "InitializeLib QVInitializeDriver QVInitializeDevice",
                    "TerminateLib QVTerminateDriver"},
        FailureCase{"Ability", "QVGetDeviceAbility", -2001, SANE_STATUS_DEVICE_BUSY,
                    "InitializeLib QVInitializeDriver QVInitializeDevice QVGetDeviceAbility",
                    kUndoAll},
        FailureCase{"Nvm", "QVReadNVMData", -2013, SANE_STATUS_JAMMED,
                    "InitializeLib QVInitializeDriver QVInitializeDevice QVGetDeviceAbility "
                    "QVMemFree QVReadNVMData",
                    kUndoAll},
        FailureCase{"Overscan", "tag 2", -2999, SANE_STATUS_IO_ERROR,
                    "InitializeLib QVInitializeDriver QVInitializeDevice QVGetDeviceAbility "
                    "QVMemFree QVReadNVMData QVMemFree tag 1 tag 2",
                    kUndoAll},
        FailureCase{"LongPageTable", "tag 28", -2015, SANE_STATUS_NO_DOCS, kOpenCallsToLongPageTable,
                    kUndoAll},
        FailureCase{"ScannedResolutions", "tag 32", -2006, SANE_STATUS_NO_MEM, kAllOpenCalls, kUndoAll}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.label; });

TEST_F(OpenClose, MissingDriverOrImageLibraryLoadsNothingThatStays)
{
    ListScanner("nomodel");
    Open(SANE_STATUS_INVAL);
    EXPECT_EQ(g_hDLL, nullptr);
    EXPECT_FALSE(g_pInitStatus->loadLLD_success);

    // Both models are listed under the same device name, so the old entry has to go before that
    // name can mean fakeqv.
    FreeDeviceList();
    ListScanner("fakeqv");
    g_LibraryFolders[1] = "/nonexistent-pelvox/";
    Open(SANE_STATUS_INVAL);
    // The driver library exists this time, yet with no image library nothing in it may be called,
    // and it must not stay loaded.
    EXPECT_EQ(Journal(), "");
    ExpectNothingLeft();
}

TEST_F(OpenClose, CloseAfterSuccessUndoesEverything)
{
    ListScanner("fakeqv");
    Qorvane_Scanner* s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Journal(), kAllOpenCalls);
    EXPECT_EQ(g_pCurrentScanner, s);
    EXPECT_EQ(g_HDevice, 1u);

    g_world.journal.clear();
    sane_pelvox_adv_close(handle_);
    EXPECT_EQ(Journal(), kUndoAll);
    EXPECT_EQ(g_pCurrentScanner, nullptr);
    ExpectNothingLeft();
}

// What the log at level 1 says about one open.
std::string OpenLog(const char* name, SANE_Status expected)
{
    // The level is global, so it is raised for this open only. It is put back before the close,
    // which also runs after the capture has ended, so the returned text holds nothing of the
    // close.
    const int saved = sanei_debug_pelvox_adv;
    sanei_debug_pelvox_adv = 1;
    testing::internal::CaptureStderr();
    SANE_Handle handle = nullptr;
    EXPECT_EQ(sane_pelvox_adv_open(name, &handle), expected) << (name ? name : "(null)");
    const std::string log = testing::internal::GetCapturedStderr();
    sanei_debug_pelvox_adv = saved;
    if (handle)
        sane_pelvox_adv_close(handle);
    return log;
}

// A null name is answered like an unlisted one. The null g_hDLL shows that no driver library was
// left loaded by either attempt.
TEST_F(OpenClose, NameMustBeListed)
{
    ListScanner("fakeqv");
    EXPECT_NE(OpenLog("libusb:009:009", SANE_STATUS_INVAL).find("unknown device \"libusb:009:009\""),
              std::string::npos);
    EXPECT_NE(OpenLog(nullptr, SANE_STATUS_INVAL).find("unknown device"), std::string::npos);
    EXPECT_EQ(g_hDLL, nullptr);
}

// SANE's empty name opens the first device (scanimage -d pelvox_adv asks for it).
TEST_F(OpenClose, EmptyNameOpensTheFirstDevice)
{
    SANE_Handle handle = nullptr;
    EXPECT_EQ(sane_pelvox_adv_open("", &handle), SANE_STATUS_INVAL);  // nothing listed
    ListScanner("fakeqv");
    // This model has no library, so picking the second entry by mistake would make the open fail.
    ASSERT_EQ(AppendDevice("libusb:001:003", "Pelvox", "nomodel", "Scanner"), SANE_STATUS_GOOD);
    ASSERT_EQ(sane_pelvox_adv_open("", &handle), SANE_STATUS_GOOD);
    EXPECT_STREQ(g_pCurrentDev->sane.name, "libusb:001:002");
    sane_pelvox_adv_close(handle);
}

// The unknown device and the library that cannot load both answer "Invalid argument";
// the log tells them apart.
TEST_F(OpenClose, LogTellsAnUnknownDeviceFromAMissingLibrary)
{
    ListScanner("nomodel");
    const std::string driver = OpenLog("libusb:001:002", SANE_STATUS_INVAL);
    // The log puts each path tried on its own indented line, followed by the loader's reason,
    // which is why the check runs from the heading through the path and its colon.
    EXPECT_NE(driver.find("cannot load the driver library of model nomodel; tried:\n  " +
                          kDriverDir + "/nomodel_x64.so.1.0: "),
              std::string::npos)
        << driver;
    EXPECT_NE(driver.find("nomodel_x64.so.1.0: cannot open shared object file"), std::string::npos)
        << driver;
    EXPECT_EQ(driver.find("unknown device"), std::string::npos);

    FreeDeviceList();
    ListScanner("fakeqv");
    g_LibraryFolders[1] = "/nonexistent-pelvox/";
    const std::string veltro = OpenLog("libusb:001:002", SANE_STATUS_INVAL);
    EXPECT_NE(veltro.find("cannot load the image library; tried:\n"), std::string::npos) << veltro;
    EXPECT_NE(veltro.find("/nonexistent-pelvox/" + std::string(kVeltroFileName) + ": "),
              std::string::npos)
        << veltro;
}

// One scanner is open at a time: a second open is refused and leaves the first handle
// whole.
TEST_F(OpenClose, SecondOpenIsBusyAndTheFirstHandleStays)
{
    ListScanner("fakeqv");
    Qorvane_Scanner* s = Open();
    ASSERT_NE(s, nullptr);
    // Cleared so that the empty journal below proves the second open was refused before it called
    // into either library.
    g_world.journal.clear();
    SANE_Handle second = reinterpret_cast<SANE_Handle>(0x1);
    EXPECT_EQ(sane_pelvox_adv_open("libusb:001:002", &second), SANE_STATUS_DEVICE_BUSY);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(Journal(), "");
    EXPECT_EQ(g_pCurrentScanner, s);
    EXPECT_TRUE(g_pInitStatus->init_device_success);
    sane_pelvox_adv_close(handle_);
    // The refused open must not have taken over or undone any step: closing the first handle still
    // gives the full undo, and the scanner can then be opened again.
    EXPECT_EQ(Journal(), kUndoAll);
    Qorvane_Scanner* again = Open();
    EXPECT_NE(again, nullptr) << "open again after the close";
    sane_pelvox_adv_close(handle_);
}

TEST_F(OpenClose, FeederScannerDescription)
{
    g_world.ability.DeviceType = 0x80 | 0x20 | 0x04;
    g_world.ability.ScanMethod = 0x90 | 0x20;
    g_world.ability.ScannerCapability1 |= (1u << 5) | (1u << 19);
    g_world.tagValues = {{1, 300}, {2, 150}, {7, 600}};
    NVMDATA_VER100 v100{};
    v100.CtrlID = 0x5056;
    v100.Version = 100;
    v100.Size = sizeof v100;
    v100.PadScanCount = 1234;
    v100.PowerOnTime = 99;
    // The driver hands out the NVM block as raw bytes, so the version 100 structure is copied as
    // it lies in memory. The open must turn it into the version 200 layout: Version and Size
    // become 200 and 262, the control ID and the counters set here carry over, and
    // ReverseRollerCount, not set here, reads 0.
    g_world.nvm.assign(reinterpret_cast<uint8_t*>(&v100), reinterpret_cast<uint8_t*>(&v100) + sizeof v100);
    ListScanner("fakeqv");

    Qorvane_Scanner* s = Open();
    ASSERT_NE(s, nullptr);
    const Qorvane_Device& dev = *s->hw;
    const char* expectedSources[] = {"Automatic", "Flatbed", "ADF Duplex", "ADF Front", "ADF Back"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(dev.source_list[i], expectedSources[i]);
    // The list ends with a null pointer, so this also proves that no sixth source is offered.
    EXPECT_EQ(dev.source_list[5], nullptr);
    EXPECT_EQ(dev.source_list_num[0], QV_AUTOMATIC);
    EXPECT_EQ(g_bSupportDuplex, 1);
    EXPECT_STREQ(dev.color_list[0], "Lineart");
    EXPECT_STREQ(dev.color_list[2], "Color");
    EXPECT_STREQ(dev.powersaving_status_list[1], "Enable");
    // A null second entry means there is no "Enable" to choose, unlike the power-saving list
    // above.
    EXPECT_EQ(dev.poweroff_status_list[1], nullptr);
    EXPECT_EQ(dev.ultrasonic_status_list[1], nullptr);

    // SANE fixed-point values, 65536 to one, with the fraction cut toward zero: -6.35 x 65536 =
    // -416153.6 gives -416153, 12.7 gives 832307 and 25.4 gives 1664614.
    EXPECT_EQ(dev.overscan_top_range.min, -416153);
    EXPECT_EQ(dev.overscan_top_range.max, 832307);
    EXPECT_EQ(dev.overscan_right_range.max, 1664614);
    EXPECT_EQ(s->bSupportVertOverScan, 1);
    EXPECT_EQ(s->bSupportHorzOverScan, 1);

    EXPECT_EQ(Field(s->newNvmdata200.Version), 200);
    EXPECT_EQ(Field(s->newNvmdata200.Size), 262);
    EXPECT_EQ(Field(s->newNvmdata200.CtrlID), 0x5056);
    EXPECT_EQ(Field(s->newNvmdata200.PadScanCount), 1234u);
    EXPECT_EQ(Field(s->newNvmdata200.PowerOnTime), 99u);
    EXPECT_EQ(Field(s->newNvmdata200.ReverseRollerCount), 0u);

    ASSERT_EQ(s->bSupportLongPageScan, 1);
    ASSERT_NE(s->pLongPageIndex, nullptr);
    EXPECT_EQ(Field(s->pLongPageIndex[1].Length), 34000u);
    // The gamma table starts as the identity at the entry sampled (200 maps to 200), and pipe
    // holds -1, which is no valid descriptor.
    EXPECT_EQ(s->gamma_table[3][200], 200);
    EXPECT_EQ(s->pipe, -1);
    sane_pelvox_adv_close(handle_);
}

// Both a feeder and a non-zero table index are needed: the flatbed has index 2 and still reads
// nothing, the feeder with index 0 reads nothing, and the feeder with index 2 reads tags 28 and 32
// and reports long-page support.
TEST_F(OpenClose, LongPageTableReadOnlyWhenOffered)
{
    struct Case {
        uint32_t deviceType, scanMethod;
        uint8_t longPageIndex;
        bool tableRead;
    } cases[] = {
        {0x80, 0x00, 2, false},  // flatbed only
        {0x04, 0x10, 0, false},  // feeder, empty table
        {0x04, 0x10, 2, true},
    };
    ListScanner("fakeqv");
    for (const Case& c : cases) {
        // Gives each case the default answers before its own are set; the scanner listed above the
        // loop stays listed.
        g_world.Reset();
        g_world.ability.DeviceType = c.deviceType;
        g_world.ability.ScanMethod = c.scanMethod;
        g_world.ability.LongPageLengthIndex = c.longPageIndex;
        Qorvane_Scanner* s = Open();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Journal().find("tag 28") != std::string::npos, c.tableRead);
        EXPECT_EQ(Journal().find("tag 32") != std::string::npos, c.tableRead);
        EXPECT_EQ(s->bSupportLongPageScan, c.tableRead ? 1 : 0);
        if (c.deviceType == 0x80) {
            EXPECT_STREQ(s->hw->source_list[0], "Flatbed");
            EXPECT_EQ(s->hw->source_list[1], nullptr);
        }
        // Needed in every round: while a scanner is open, the next open would be refused as busy.
        sane_pelvox_adv_close(handle_);
    }
}

TEST_F(OpenClose, OlderInterfaceDriver)
{
    ListScanner("fakeolder");
    g_world.abilityEx.ScanMethod = 0x04;
    g_world.abilityEx.ScannerCapability = 1u << 10;
    // Differs from the 9000 of tag 11 so that the check on dwLongPageLength can tell which of the
    // two the open took: the tag's.
    g_world.abilityEx.ADFMaxLength = 5000;
    g_world.tagValues[11] = 9000;
    Qorvane_Scanner* s = Open();
    ASSERT_NE(s, nullptr);
    // Only the function table of the interface found is filled: the newer one stays null here.
    EXPECT_EQ(g_bNewQvApi, 0);
    EXPECT_EQ(g_QvApi.QVInitializeDriver, nullptr);
    EXPECT_NE(g_OlderApi.GetLastStatusCode, nullptr);
    EXPECT_EQ(Journal(),
              "InitializeLib InitializeDriver InitializeScanner GetScannerAbility "
              "GetScannerAbilityEx ReadNVMData tag 11");
    EXPECT_EQ(s->dwLongPageLength, 9000u);
    EXPECT_EQ(s->bSupportLongPageScan, 1);
    EXPECT_STREQ(s->hw->source_list[0], "ADF Duplex");

    g_world.journal.clear();
    sane_pelvox_adv_close(handle_);
    // The older interface has no device termination: that flag stays.
    EXPECT_EQ(Journal(), "TerminateLib TerminateDriver");
    EXPECT_TRUE(g_pInitStatus->init_device_success);
    // ExpectNothingLeft cannot be used for this interface, because it wants the device flag down
    // as well; the driver flag and the library handle are checked by themselves.
    EXPECT_FALSE(g_pInitStatus->init_driver_success);
    EXPECT_EQ(g_hDLL, nullptr);
}

TEST_F(OpenClose, OlderInterfaceFailureTakesTheDriversLastStatus)
{
    ListScanner("fakeolder");
    // Positive here, where the newer interface's jam is -2013; both must end as
    // SANE_STATUS_JAMMED. The calls are matched as one unbroken run, so the undo must follow the
    // failed call directly and contains no device termination.
    g_world.results["InitializeScanner"] = 2013;
    g_world.journal.clear();
    Open(SANE_STATUS_JAMMED);
    // The failed open undoes its steps itself.
    EXPECT_NE(Journal().find("InitializeScanner TerminateLib TerminateDriver"), std::string::npos) << Journal();
}

TEST_F(OpenClose, ImageLibraryLogFolderIsPrivate)
{
    // A writable array, because mkdtemp replaces the X's in place.
    char home[] = "/tmp/pelvox_home_XXXXXX";
    ASSERT_NE(mkdtemp(home), nullptr);
    const char* savedHome = std::getenv("HOME");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards savedHome only
    // tells whether HOME was set.
    const std::string restoreHome = savedHome ? savedHome : "";
    setenv("HOME", home, 1);
    // Raised before the open, which is when the image library is given its debug mode and log
    // folder.
    sanei_debug_pelvox_adv = 1;
    ListScanner("fakeqv");
    Qorvane_Scanner* s = Open();
    sanei_debug_pelvox_adv = 0;
    ASSERT_NE(s, nullptr);
    const std::string folder = std::string(home) + "/KZ_LOG/";
    ASSERT_EQ(g_world.debugModes.size(), 1u);
    EXPECT_EQ(g_world.debugModes[0].first, 0x40000005u);
    EXPECT_EQ(g_world.debugModes[0].second, folder);
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask leaves only the permission bits: the owner has full access, group and others none.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    sane_pelvox_adv_close(handle_);
    // rmdir removes only empty folders, so the log folder goes before the home that contains it.
    rmdir(folder.c_str());
    rmdir(home);
    if (savedHome)
        setenv("HOME", restoreHome.c_str(), 1);
}

}  // namespace
