// Device discovery on the emulated USB bus: which devices are listed, their names, and
// that each name opens that very scanner (with the real driver builds), told apart by
// its serial number.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "backend/backend_globals.h"
#include "backend/binding/device_discovery.h"
#include "backend/binding/library_binding.h"
#include "backend/sane/sane_entry_points.h"
#include "backend/sanei/sanei_debug.h"
#include "tests/backend/scan_settings.h"
#include "tests/emulator/emulator_control.h"

namespace {

class Discovery : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pelvox::emulator_control::Present()) << "runs with the stand-in libusb";
        ASSERT_NE(mkdtemp(dir_), nullptr);
        conf_ = std::string(dir_) + "/DeviceList_pelvox.conf";
        FILE* f = std::fopen(conf_.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(ModelLines().c_str(), f);
        std::fclose(f);
        setenv("SANE_CONFIG_DIR", dir_, 1);
        ASSERT_EQ(sane_pelvox_adv_init(nullptr, nullptr), SANE_STATUS_GOOD);
    }
    void TearDown() override
    {
        sane_pelvox_adv_exit();
        unsetenv("SANE_CONFIG_DIR");
        std::remove(conf_.c_str());
        rmdir(dir_);
    }
    virtual std::string ModelLines() const
    {
        return "# test models\nlima_model 0xFE11 0x0A01\n\"Other Model\" 0x1234 0x0001 Flatbed unit\n";
    }
    char dir_[32] = "/tmp/pelvox_disc_XXXXXX";
    std::string conf_;
};

TEST_F(Discovery, ListsTheModelsOfTheModelFileByBusAndAddress)
{
    ASSERT_TRUE(pelvox::emulator_control::LoadProfile(
        "device serial=A bus=1 address=4\n"
        "device serial=B vid=0x9999 pid=0x0001 bus=1 address=5\n"
        "device serial=C bus=2 address=7\n"
        "device serial=D vid=0x1234 pid=0x0001 bus=3 address=120\n"));
    const SANE_Device** list = nullptr;
    ASSERT_EQ(sane_pelvox_adv_get_devices(&list, SANE_FALSE), SANE_STATUS_GOOD);
    ASSERT_NE(list, nullptr);
    const char* names[] = {"libusb:001:004", "libusb:002:007", "libusb:003:120"};
    int n = 0;
    for (; list[n]; ++n) {
        ASSERT_LT(n, 3);
        EXPECT_STREQ(list[n]->name, names[n]);
    }
    ASSERT_EQ(n, 3);
    EXPECT_EQ(g_NumOfDevices, 3u);
    EXPECT_STREQ(list[0]->vendor, "Pelvox");
    EXPECT_STREQ(list[0]->model, "lima_model");
    EXPECT_STREQ(list[0]->type, "Scanner");
    EXPECT_STREQ(list[2]->model, "Other Model");
    EXPECT_STREQ(list[2]->type, "Flatbed unit");
}

TEST_F(Discovery, NothingMatchingOrNoBusGivesAnEmptyList)
{
    for (const char* profile : {"device serial=B vid=0x9999 pid=0x0001\n",
                                "bus list_error=io\ndevice serial=A\n", ""}) {
        ASSERT_TRUE(pelvox::emulator_control::LoadProfile(profile)) << profile;
        const SANE_Device** list = nullptr;
        ASSERT_EQ(sane_pelvox_adv_get_devices(&list, SANE_FALSE), SANE_STATUS_GOOD) << profile;
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list[0], nullptr) << profile;
        EXPECT_EQ(g_NumOfDevices, 0u);
    }
}

// A device whose descriptor cannot be read may be the scanner a user looks for: the log
// that lists the devices says why it is not among them.
TEST_F(Discovery, AnUnreadableDescriptorIsNamedInTheListingLog)
{
    ASSERT_TRUE(pelvox::emulator_control::LoadProfile("device serial=A bus=1 address=4 descriptor=io\n"
                                                      "device serial=B bus=1 address=5\n"));
    const int saved = sanei_debug_pelvox_adv;
    sanei_debug_pelvox_adv = 2;
    testing::internal::CaptureStderr();
    const SANE_Device** list = nullptr;
    const SANE_Status status = sane_pelvox_adv_get_devices(&list, SANE_FALSE);
    const std::string log = testing::internal::GetCapturedStderr();
    sanei_debug_pelvox_adv = saved;
    ASSERT_EQ(status, SANE_STATUS_GOOD);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list[0], nullptr);
    EXPECT_STREQ(list[0]->name, "libusb:001:005");
    EXPECT_EQ(list[1], nullptr);
    EXPECT_NE(log.find("libusb:001:004 is skipped, its device descriptor cannot be read: LIBUSB_ERROR_IO"),
              std::string::npos)
        << log;
}

// A name picks the listed entry it equals byte for byte, else the one entry it equals
// with letter case ignored, never one of several: names that differ in letter case alone
// are two scanners, the one in other letters listed first.
TEST(ListedNames, ANamePicksTheEntryItEqualsExactlyOrAloneInAnyCase)
{
    FreeDeviceList();
    const char* const names[] = {"front-desk", "Front-Desk", "libusb:001:002"};
    for (const char* name : names) ASSERT_EQ(AppendDevice(name, "Pelvox", "lima_model", "Scanner"), SANE_STATUS_GOOD);
    const struct {
        const char* typed;
        int entry;  // -1: none
    } rows[] = {{"Front-Desk", 1}, {"front-desk", 0}, {"FRONT-desk", -1},
                {"LIBUSB:001:002", 2}, {"", 0}, {"libusb:001:02", -1}};
    for (const auto& row : rows) {
        const ListedDevice* found = FindListedDevice(row.typed);
        EXPECT_STREQ(found ? found->sane.name : "(none)", row.entry < 0 ? "(none)" : names[row.entry]) << row.typed;
    }
    FreeDeviceList();
}

struct Choice {
    const char* name;
    SANE_Status status;
    const char* serial;  // the opened scanner's serial-number option
    int level;           // the gray level of every sample of its sheet
};

struct ChoiceCase {
    const char* label;
    const char* profile;
    std::vector<Choice> choices;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.label; }

// The levels of a small gray page of the feeder, with how many samples had each.
std::map<int, size_t> PageLevels(SANE_Handle h)
{
    SetScanSettings(h, "Gray", "ADF Front", 100, 20, 15);
    std::map<int, size_t> levels;
    EXPECT_EQ(sane_pelvox_adv_start(h), SANE_STATUS_GOOD);
    SANE_Byte block[4096];
    SANE_Int n = 0;
    SANE_Status st;
    while ((st = sane_pelvox_adv_read(h, block, sizeof block, &n)) == SANE_STATUS_GOOD)
        for (SANE_Int i = 0; i < n; ++i)
            ++levels[block[i]];
    EXPECT_EQ(st, SANE_STATUS_EOF);
    sane_pelvox_adv_cancel(h);
    return levels;
}

// The model file names both registered models, whose driver builds are loaded.
class DeviceChoice : public Discovery, public testing::WithParamInterface<ChoiceCase> {
protected:
    void SetUp() override
    {
        g_LibraryFolders[0] = DRIVER_DIR;
        g_LibraryFolders[1] = VELTRO_DIR;
        Discovery::SetUp();
    }
    void TearDown() override
    {
        Discovery::TearDown();
        g_LibraryFolders[0] = saved_[0];
        g_LibraryFolders[1] = saved_[1];
    }
    std::string ModelLines() const override
    {
        return std::string(LIMA_MODEL " " LIMA_VID " " LIMA_PID "\n") +
               CHARLIE_MODEL " " CHARLIE_VID " " CHARLIE_PID "\n";
    }
    const char* saved_[2] = {g_LibraryFolders[0], g_LibraryFolders[1]};
};

TEST_P(DeviceChoice, EachNameOpensItsOwnScanner)
{
    const ChoiceCase& c = GetParam();
    ASSERT_TRUE(pelvox::emulator_control::LoadProfile(c.profile));
    const SANE_Device** list = nullptr;
    ASSERT_EQ(sane_pelvox_adv_get_devices(&list, SANE_FALSE), SANE_STATUS_GOOD);
    for (const Choice& choice : c.choices) {
        SANE_Handle handle = nullptr;
        EXPECT_EQ(sane_pelvox_adv_open(choice.name, &handle), choice.status) << choice.name;
        if (!handle)
            continue;
        const auto* s = g_pCurrentScanner;
        EXPECT_STREQ(s->val[OPT_SCANNER_SN].s, choice.serial) << choice.name;
        const std::map<int, size_t> levels = PageLevels(handle);
        EXPECT_EQ(levels.size(), 1u) << choice.name << ": not one level";
        EXPECT_EQ(levels.empty() ? -1 : levels.begin()->first, choice.level)
            << choice.name << ": another scanner's sheet";
        sane_pelvox_adv_close(handle);
    }
}

// Each scanner's sheet is gray at a level of its own: the page tells which scanner scanned.
#define SHEET(level) "sheets count=1 sides=duplex front=flat:" #level " rear=flat:" #level "\n"

INSTANTIATE_TEST_SUITE_P(
    Profiles, DeviceChoice,
    testing::Values(
        ChoiceCase{"two scanners of one model, the later one first",
                   "device serial=AAA bus=1 address=2\n" SHEET(40) "device serial=BBB bus=1 address=3\n" SHEET(200),
                   // The later one by a name in other letters, which names it alone.
                   {{"LIBUSB:001:003", SANE_STATUS_GOOD, "BBB", 200},
                    {"libusb:001:02", SANE_STATUS_INVAL, nullptr, 0},
                    {"libusb:001:002", SANE_STATUS_GOOD, "AAA", 40}}},
        ChoiceCase{"one of each registered model between two of the first",
                   "device serial=AAA bus=1 address=2\n" SHEET(40)
                   "device serial=CCC vid=" CHARLIE_VID " pid=" CHARLIE_PID " bus=1 address=4\n" SHEET(120)
                   "device serial=BBB bus=2 address=3\n" SHEET(200),
                   {{"libusb:001:004", SANE_STATUS_GOOD, "CCC", 120},
                    {"libusb:002:003", SANE_STATUS_GOOD, "BBB", 200},
                    {"libusb:001:002", SANE_STATUS_GOOD, "AAA", 40}}},
        // A serial number is compared byte for byte: letters of two cases are two scanners.
        ChoiceCase{"serial numbers that differ in letter case alone",
                   "device serial=pvxcase bus=1 address=2\n" SHEET(40) "device serial=PVXCASE bus=1 address=3\n"
                   SHEET(200),
                   {{"libusb:001:003", SANE_STATUS_GOOD, "PVXCASE", 200},
                    {"libusb:001:002", SANE_STATUS_GOOD, "pvxcase", 40}}},
        ChoiceCase{"serial numbers that differ in letter case alone, the mixed case first",
                   "device serial=PvxCase bus=1 address=2\n" SHEET(200) "device serial=pvxcase bus=1 address=3\n"
                   SHEET(40),
                   {{"libusb:001:003", SANE_STATUS_GOOD, "pvxcase", 40},
                    {"libusb:001:002", SANE_STATUS_GOOD, "PvxCase", 200}}},
        // A scanner without a serial number is that one, not the first of its model.
        ChoiceCase{"the second of two has no serial number",
                   "device serial=WITH bus=1 address=2\n" SHEET(40)
                   "device serial=NONE serial_string=0 bus=1 address=3\n" SHEET(200),
                   {{"libusb:001:003", SANE_STATUS_GOOD, "NONE", 200},
                    {"libusb:001:002", SANE_STATUS_GOOD, "WITH", 40}}},
        ChoiceCase{"the first of two has no serial number",
                   "device serial=NONE serial_string=0 bus=1 address=2\n" SHEET(40)
                   "device serial=WITH bus=1 address=3\n" SHEET(200),
                   {{"libusb:001:003", SANE_STATUS_GOOD, "WITH", 200},
                    {"libusb:001:002", SANE_STATUS_GOOD, "NONE", 40}}},
        // Another program holds the first scanner for a moment while the driver opens it
        // (its second claim is busy), so that it is free when the driver opens the next:
        // the next one's serial number, or its lack of one, must not take it.
        ChoiceCase{"serial numbers that differ in letter case alone, the first held for a moment",
                   "device serial=PVXCASE busy_claim=2 bus=1 address=2\n" SHEET(200)
                   "device serial=pvxcase bus=1 address=3\n" SHEET(40),
                   {{"libusb:001:003", SANE_STATUS_GOOD, "pvxcase", 40},
                    {"libusb:001:002", SANE_STATUS_GOOD, "PVXCASE", 200}}},
        ChoiceCase{"no serial number between two, the first held for a moment",
                   "device serial=WITH1 busy_claim=2 bus=1 address=2\n" SHEET(40)
                   "device serial=NONE serial_string=0 bus=1 address=3\n" SHEET(120)
                   "device serial=WITH2 bus=1 address=4\n" SHEET(200),
                   {{"libusb:001:003", SANE_STATUS_GOOD, "NONE", 120},
                    {"libusb:001:004", SANE_STATUS_GOOD, "WITH2", 200},
                    {"libusb:001:002", SANE_STATUS_GOOD, "WITH1", 40}}},
        // The driver finds a scanner by ids and serial number: of two alike it would
        // always open the first, so the second is refused rather than swapped.
        ChoiceCase{"two scanners with one serial number",
                   "device serial=SAME bus=1 address=2\n" SHEET(40) "device serial=SAME bus=1 address=3\n" SHEET(200),
                   {{"libusb:001:003", SANE_STATUS_INVAL, nullptr, 0},
                    {"libusb:001:002", SANE_STATUS_GOOD, "SAME", 40}}},
        ChoiceCase{"two scanners without a serial number",
                   "device serial=N1 serial_string=0 bus=1 address=2\n" SHEET(40)
                   "device serial=N2 serial_string=0 bus=1 address=3\n" SHEET(200),
                   {{"libusb:001:003", SANE_STATUS_INVAL, nullptr, 0},
                    {"libusb:001:002", SANE_STATUS_GOOD, "N1", 40}}}),
    [](const testing::TestParamInfo<ChoiceCase>& info) {
        std::string name = info.param.label;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });
#undef SHEET

}  // namespace
