// The library's file services: the debug settings reader with its trust checks, the
// opener of configuration files, the wildcard matching and removal of old files, and the
// kind-addressed TIFF writers.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "imagelib/services/debug_conf_reader.h"
#include "imagelib/services/idle_entries.h"
#include "imagelib/services/old_file_cleanup.h"
#include "imagelib/services/result_codes.h"
#include "imagelib/services/tiff_by_mode.h"
#include "pelvox/config_file.h"
#include "tests/imagelib/exports/interface_test_support.h"

namespace {

// Runs the file services against small files made in temporary folders, and the pure text and byte
// helpers against tables of cases. The settings reader and the old-file removal each have a
// fixture that owns its folder and prepares what the service looks at: permissions for the one,
// file times for the other. Refusals are checked by their effect as well as their code, since a
// refused settings file answers 0 just as a missing key does. Links, pipes and devices stand in
// for the things the services must not follow or keep.
class DebugConfReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Holds the awkward shapes on purpose: blanks before a key, blanks and a carriage return
        // after a value, a key with no value, and one key given twice.
        folder_.write("Debug.conf",
                      "  DebugLevel 7\n"
                      "\tSavePath /var/log/scans \t\r\n"
                      "Mask 0x1F\n"
                      "Negative -12\n"
                      "LoneKey\n"
                      "Later 0x5\n"
                      "Later 5\n");
        // The reader refuses a file its group may write, and the umask alone might leave that bit
        // set.
        chmod(Path().c_str(), 0600);
    }
    std::string Path() const { return folder_.file("Debug.conf"); }
    TempFolder folder_;
};

TEST_F(DebugConfReader, ReadsEachKindOfValue)
{
    int32_t level = -1;
    // Keys are matched without regard to case.
    EXPECT_EQ(ReadDebugConfFrom(Path().c_str(), "debuglevel", &level, kDebugConfDecimal, 0), 0);
    EXPECT_EQ(level, 7);
    EXPECT_EQ(ReadDebugConfFrom(Path().c_str(), "NEGATIVE", &level, kDebugConfDecimal, 0), 0);
    EXPECT_EQ(level, -12);
    uint32_t mask = 0;
    // The hexadecimal form is taken for kDebugConfNumber; kDebugConfDecimal passes such a line
    // over, as the Later key shows below.
    EXPECT_EQ(ReadDebugConfFrom(Path().c_str(), "Mask", &mask, kDebugConfNumber, 0), 0);
    EXPECT_EQ(mask, 31u);
    char text[32];
    // Filled so that the end of the string has to come from the reader, which also drops the
    // space, tab and carriage return after the path.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(ReadDebugConfFrom(Path().c_str(), "SavePath", text, kDebugConfText, sizeof text), 0);
    EXPECT_STREQ(text, "/var/log/scans");
    // A key without a value, and a missing key, leave the output cleared.
    level = 5;
    // The return is 0 here and for an absent key too, so a caller cannot tell either from a stored
    // 0 by the code.
    EXPECT_EQ(ReadDebugConfFrom(Path().c_str(), "LoneKey", &level, kDebugConfDecimal, 0), 0);
    EXPECT_EQ(level, 0);
    level = 5;
    EXPECT_EQ(ReadDebugConfFrom(Path().c_str(), "Absent", &level, kDebugConfDecimal, 0), 0);
    EXPECT_EQ(level, 0);
    // A line passed over lets a later line of its key be taken; its note goes to the
    // caller's sink when one is given.
    std::string notes;
    EXPECT_EQ(ReadDebugConfFrom(Path().c_str(), "later", &level, kDebugConfDecimal, 0,
                                [&notes](const char* note) { notes += note; }),
              0);
    EXPECT_EQ(level, 5);
    EXPECT_EQ(notes, "Debug.conf: Later 0x5: not a decimal number, passed over");
}

TEST_F(DebugConfReader, ReportsTextThatDoesNotFit)
{
    // "/var/log/scans" is 14 characters: 15 bytes hold it, 14 do not.
    char text[15];
    EXPECT_EQ(ReadDebugConfFrom(Path().c_str(), "SavePath", text, kDebugConfText, 15), 0);
    std::string notes;
    EXPECT_EQ(ReadDebugConfFrom(Path().c_str(), "SavePath", text, kDebugConfText, 14,
                                [&notes](const char* note) { notes += note; }),
              ERR_UNKNOWNFAIL);
    // The cut text is still a proper string: 13 characters and the terminator fill the 14 bytes.
    EXPECT_EQ(std::strlen(text), 13u);
    EXPECT_EQ(notes, "Debug.conf: SavePath /var/log/scans: longer than the room given: cut and refused");
}

TEST_F(DebugConfReader, RefusesLinkedAndGroupWritableFiles)
{
    int32_t level = -1;
    chmod(Path().c_str(), 0620);
    // Refusal is not reported as an error: the output is cleared from -1 to 0 and the code is 0,
    // as if the key were missing.
    EXPECT_EQ(ReadDebugConfFrom(Path().c_str(), "DebugLevel", &level, kDebugConfDecimal, 0), 0);
    EXPECT_EQ(level, 0) << "group-writable file was read";

    // Back to accepted permissions, so that the link is the only reason left for the second
    // refusal.
    chmod(Path().c_str(), 0600);
    ASSERT_EQ(symlink(Path().c_str(), folder_.file("Linked.conf").c_str()), 0);
    level = -1;
    EXPECT_EQ(ReadDebugConfFrom(folder_.file("Linked.conf").c_str(), "DebugLevel", &level,
                                kDebugConfDecimal, 0),
              0);
    EXPECT_EQ(level, 0) << "read through a symbolic link";
}

// Between the look at a file and its opening something else may be put in its place:
// the open descriptor is checked again.
TEST(ConfigFileOpener, KeepsOnlyARegularFileWithinTheBound)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const int zero = open("/dev/zero", O_RDONLY);
    ASSERT_GE(zero, 0);
    TempFolder folder;
    folder.write("settings.conf", "key value\n");
    // Opened non-blocking so that the check after the loop can see the flag taken off a kept file.
    const int regular = open(folder.file("settings.conf").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(regular, 0);
    // The file is 10 bytes long: a bound of 9 refuses it, 10 just admits it, and 0 means no bound.
    // The same descriptor serves all three rows, so a refusal must leave it open.
    const struct {
        int fd;
        size_t maxBytes;
        ConfigFileOutcome outcome;
    } cases[] = {
        {pipeFds[0], 0, ConfigFileOutcome::NotRegular},
        {zero, 0, ConfigFileOutcome::NotRegular},
        {regular, 9, ConfigFileOutcome::TooLarge},
        {regular, 10, ConfigFileOutcome::Opened},
        {regular, 0, ConfigFileOutcome::Opened},
    };
    for (const auto& c : cases) {
        // No row expects Failed, so a call that forgets to set the outcome is noticed.
        ConfigFileOutcome outcome = ConfigFileOutcome::Failed;
        EXPECT_EQ(KeepRegularFile(c.fd, c.maxBytes, &outcome, nullptr), c.outcome == ConfigFileOutcome::Opened);
        EXPECT_EQ(ConfigFileOutcomeText(outcome), std::string(ConfigFileOutcomeText(c.outcome))) << c.fd;
    }
    EXPECT_EQ(fcntl(regular, F_GETFL) & O_NONBLOCK, 0) << "a kept file still does not block";
    for (int fd : {pipeFds[0], pipeFds[1], zero, regular}) close(fd);
}

// Files under /proc report no size: the stream itself stops at the bound.
TEST(ConfigFileOpener, StreamEndsAtTheBound)
{
    FILE* file = OpenConfigFile("/proc/self/maps", 16, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    // Larger than the bound, so that the 16 bytes read are due to the stream's limit and not to
    // the buffer.
    char buffer[64];
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, file), 16u);
    std::fclose(file);
}

TEST(ParseNumber, Cases)
{
    // Text that is not wholly a number, or is above 32 bits, gives 0 and not a part or a wrapped
    // value: 12a is not 12, and 4294967296 does not wrap. A 0 therefore may also mean bad text.
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {{"0x1F", 31},          {"0X1f", 31},  {"4294967295", 4294967295u}, {"4294967296", 0},
                 {"0xFFFFFFFF", 0xFFFFFFFFu}, {"0x100000000", 0}, {"0x", 0}, {"", 0}, {"12a", 0},
                 {"-1", 0}, {"0", 0}, {"42", 42}};
    for (const auto& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
}

TEST(MatchWildcard, Cases)
{
    // Some rows need the star to try again: for *ab against aab, the first a fits but the next
    // letter does not, so the star must take one letter more. In a*ba against aba it takes none.
    const struct {
        const char* pattern;
        const char* part;
        int32_t match;
    } cases[] = {
        {"*", "", 1},           {"*", "anything", 1},     {"log", "log", 1},
        {"log", "logs", 0},     {"log*", "log42", 1},     {"log*", "oldlog42", 0},
        {"*log", "scanlog", 1}, {"*log", "logx", 0},      {"a*b*c", "aXbYc", 1},
        {"a*b*c", "acb", 0},    {"a*c", "ac", 1},         {"a*ba", "aba", 1},
        {"*ab", "aab", 1},      {"**", "x", 1},           {"", "", 1},
        {"", "x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchWildcard(c.pattern, c.part), c.match) << c.pattern << " / " << c.part;
}

TEST(MatchFileName, SplitsAtTheFirstDot)
{
    EXPECT_EQ(MatchFileName("*.Log", "Drv.Log"), 1);
    EXPECT_EQ(MatchFileName("Drv*.tif", "Drv_3.tif"), 1);
    EXPECT_EQ(MatchFileName("*.tif", "a.b.tif"), 0);  // the name's second part is "b.tif"
    // A pattern without a dot does not match a name that has one, and the reverse holds in the
    // next line.
    EXPECT_EQ(MatchFileName("*", "Drv.Log"), 0);
    EXPECT_EQ(MatchFileName("*.*", "NoDot"), 0);
}

class OldFileRemoval : public ::testing::Test {
protected:
    static constexpr time_t kNow = 1700000000;  // 2023-11-14 UTC
    // Ages are counted back from the fixed kNow, 86400 seconds a day, so the result does not
    // depend on the day the test runs.
    void Put(const std::string& name, int daysOld)
    {
        folder_.write(name, "x");
        struct timeval times[2];
        // Both the access time and the modification time are set.
        times[0].tv_sec = times[1].tv_sec = kNow - time_t(daysOld) * 86400;
        times[0].tv_usec = times[1].tv_usec = 0;
        utimes(folder_.file(name).c_str(), times);
    }
    int32_t Remove(const std::string& pattern, int32_t days)
    {
        std::string whole = folder_.path() + "/" + pattern;
        // The length travels beside the text, and the clock is passed in to agree with Put.
        return DeleteOldFilesAt(whole.c_str(), uint32_t(whole.size()), days, kNow);
    }
    TempFolder folder_;
};

TEST_F(OldFileRemoval, RemovesOnlyOldMatchingFiles)
{
    Put("scan_1.tif", 10);
    Put("scan_2.tif", 2);
    Put("other.tif", 10);
    Put("scan_3.Log", 10);
    // One file differs from the removed one in each respect: scan_2 is too young at 2 days,
    // other.tif has the wrong name and scan_3.Log the wrong extension. The return is 0, not the
    // number removed.
    EXPECT_EQ(Remove("scan*.tif", 5), 0);
    EXPECT_FALSE(folder_.exists("scan_1.tif"));
    EXPECT_TRUE(folder_.exists("scan_2.tif"));
    EXPECT_TRUE(folder_.exists("other.tif"));
    EXPECT_TRUE(folder_.exists("scan_3.Log"));
}

TEST_F(OldFileRemoval, RemovesNothingThroughALink)
{
    TempFolder elsewhere;
    elsewhere.write("scan_9.tif", "keep");
    // A hundred days old, so a removal that followed the links would find the target old enough to
    // delete.
    struct timeval old[2] = {{kNow - 100 * 86400, 0}, {kNow - 100 * 86400, 0}};
    utimes(elsewhere.file("scan_9.tif").c_str(), old);
    ASSERT_EQ(symlink(elsewhere.file("scan_9.tif").c_str(), folder_.file("scan_9.tif").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.path().c_str(), folder_.file("linked").c_str()), 0);

    EXPECT_EQ(Remove("scan*.tif", 0), 0);
    EXPECT_EQ(Remove("linked/scan*.tif", 0), 0);
    // Tried as well because a slash after a link to a folder makes the system follow the link.
    EXPECT_EQ(Remove("linked//scan*.tif", 0), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(folder_.file("scan_9.tif")));
    EXPECT_EQ(elsewhere.read("scan_9.tif"), "keep");
}

TEST_F(OldFileRemoval, RefusesAnOverlongPattern)
{
    Put("scan_1.tif", 10);
    std::string pattern = folder_.path() + "/scan*.tif";
    // The length given is 1001 whatever the string really holds, so it must be judged before
    // anything that far in is read. The file is old enough to go if the call went on.
    EXPECT_EQ(DeleteOldFilesAt(pattern.c_str(), 1001, 0, kNow), -1);
    EXPECT_TRUE(folder_.exists("scan_1.tif"));
}

TEST(TiffByMode, MapsKindsToFormats)
{
    TempFolder folder;
    // Sized for the widest kind: 4 pixels of 3 bytes on 2 lines.
    const uint8_t pixels[4 * 3 * 2] = {};
    // The calls all pass 12 bytes a line, but the file keeps only what the kind needs: 4 pixels
    // take 1 byte a line for kind 1, 4 for kind 2 and 12 for kind 4.
    const struct {
        uint32_t kind;
        int64_t result;
        uintmax_t size;  // 0: no file
    } cases[] = {{1, 0, 168 + 2}, {2, 0, 168 + 4 * 2}, {4, 0, 168 + 12 * 2}, {3, SS_BITSUNSUPPORTED, 0},
                 {8, SS_BITSUNSUPPORTED, 0}};
    for (const auto& c : cases) {
        for (auto write : {WriteTiffByMode, WriteTiffByMode2}) {
            std::string path = folder.file("k" + std::to_string(c.kind) + ".tif");
            // Both writers use the same path, so a file left by the first would hide a second that
            // wrote nothing.
            std::filesystem::remove(path);
            EXPECT_EQ(write(pixels, 4, 2, 12, c.kind, 300, path.c_str()), c.result) << c.kind;
            EXPECT_EQ(std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0, c.size) << c.kind;
        }
    }
}

TEST(IdleEntries, ReverseByteOrder)
{
    uint8_t bytes[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(ReverseByteOrder(bytes, 5), 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), (std::vector<uint8_t>{5, 4, 3, 2, 1}));
    std::vector<uint8_t> big(65536, 0);
    // A single mark at the front shows whether the refused call moved anything: a reversal would
    // leave 0 here.
    big[0] = 1;
    EXPECT_EQ(ReverseByteOrder(big.data(), 65536), -1);
    EXPECT_EQ(big[0], 1);
    EXPECT_EQ(GetCurrentPath(), 0);
    EXPECT_EQ(IdleEntryZero(), 0);
    EXPECT_EQ(IdleEntryOne(), 1);
}

}  // namespace
