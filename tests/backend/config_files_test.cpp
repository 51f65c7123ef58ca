// The model file and usb.ids readers: what each kind of line gives, and that long
// lines, missing fields and bad numbers are survived; what each kind of file in the
// model file's place gives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "backend/binding/model_file.h"
#include "backend/binding/usb_ids.h"
#include "tests/backend/backend_log.h"

namespace {

// An exact-size in-memory file, so a read past the text is an error ASan sees.
struct MemoryFile {
    // The extra byte keeps the allocation non-empty even for an empty text. It is not part of the
    // file, because fmemopen below is given text.size() as the length.
    explicit MemoryFile(const std::string& text)
        : copy(static_cast<char*>(std::malloc(text.size() + 1)))
    {
        // std::string::copy adds no terminator, so the stream's end comes from its length and not
        // from a zero byte.
        text.copy(copy, text.size());
        file = fmemopen(copy, text.size(), "r");
    }
    // The stream reads from the buffer in place, so it is closed before the buffer is freed.
    ~MemoryFile()
    {
        // fmemopen may have returned null. The test's ASSERT then returns early and this
        // destructor still runs, and fclose must not be given null.
        if (file)
            std::fclose(file);
        std::free(copy);
    }
    char* copy;
    FILE* file;
};

// One model file as text, the ids looked up in it and the expected answer. The expected model and
// type are compared only when found is true, so the rows that find nothing leave them "".
struct ModelCase {
    const char* label;
    std::string text;
    int vid, pid;
    bool found;
    const char* model;
    const char* type;
};

// gtest finds this through the argument's namespace, so it has to stay in the same namespace as
// ModelCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.label; }

class ModelFileLookup : public testing::TestWithParam<ModelCase> {};

TEST_P(ModelFileLookup, FindsTheFirstUsableMatchingLine)
{
    const ModelCase& c = GetParam();
    MemoryFile mem(c.text);
    ASSERT_NE(mem.file, nullptr);
    // The filler makes a look-up that answers Found without writing its outputs fail the
    // comparisons below.
    char model[kModelTextSize] = "untouched";
    char type[kModelTextSize] = "untouched";
    // ModelLookup has a third result, ReadFailed, which fails this check for both kinds of row.
    EXPECT_EQ(FindModelInFile(mem.file, c.vid, c.pid, model, type),
              c.found ? ModelLookup::Found : ModelLookup::NotListed);
    if (c.found) {
        EXPECT_STREQ(model, c.model);
        EXPECT_STREQ(type, c.type);
    }
}

// Both are far longer than the 127 characters that the row LongNameAndTypeCutTo127 expects to be
// kept.
const std::string kLongName(300, 'm');
const std::string kLongType(300, 't');

// Several rows are built so that a wrong reading would match. In BadNumbersSkipped, 0x1FE11 cut to
// 16 bits would be 0xFE11 and line "c" would win over "lima". The rows with missing ids look up 0,
// which a missing field read as zero would match. BareNameWithoutTypeIsScanner shows that ids are
// hexadecimal with or without 0x, and that a01 equals 0x0A01. Each label becomes part of a test
// name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, ModelFileLookup,
    testing::Values(
        ModelCase{"QuotedNameAndTwoWordType", "\"Lima Model\" 0xFE11 0x0A01 Sheetfed scanner\n",
                  0xFE11, 0x0A01, true, "Lima Model", "Sheetfed scanner"},
        ModelCase{"QuotedTypeWithoutItsQuotes",
                  "\"Lima Model\" 0xFE11 0x0A01 \"Document Scanner\"\n", 0xFE11, 0x0A01, true,
                  "Lima Model", "Document Scanner"},
        ModelCase{"QuoteInsideTheTypeKept", "lima 0xFE11 0x0A01 5\" scanner\n", 0xFE11, 0x0A01,
                  true, "lima", "5\" scanner"},
        ModelCase{"EmptyQuotedTypeIsScanner", "lima 0xFE11 0x0A01 \"\"\n", 0xFE11, 0x0A01, true,
                  "lima", "Scanner"},
        ModelCase{"BareNameWithoutTypeIsScanner", "lima fe11 a01\n", 0xFE11, 0x0A01, true,
                  "lima", "Scanner"},
        ModelCase{"CommentBlankAndTabLinesSkipped",
                  "# x 0xFE11 0x0A01\n ind 0xFE11 0x0A01\n\tind 0xFE11 0x0A01\n\nlima 0xFE11 0x0A01\n",
                  0xFE11, 0x0A01, true, "lima", "Scanner"},
        ModelCase{"LastLineWithoutLineFeed", "other 1 2\nlima 0xFE11 0x0A01 Flatbed", 0xFE11,
                  0x0A01, true, "lima", "Flatbed"},
        ModelCase{"FirstOfTwoMatchingLinesWins", "first 0xFE11 0x0A01\nsecond 0xFE11 0x0A01\n",
                  0xFE11, 0x0A01, true, "first", "Scanner"},
        ModelCase{"CarriageReturnAndTrailingBlanksLeftOut", "lima 0xFE11 0x0A01 Duplex  \r\n",
                  0xFE11, 0x0A01, true, "lima", "Duplex"},
        ModelCase{"OtherIdsNotFound", "lima 0xFE11 0x0A01\n", 0xFE11, 0x0A02, false, "", ""},
        ModelCase{"EmptyFile", "", 0xFE11, 0x0A01, false, "", ""},
        ModelCase{"DriverNameWithSlashSkipped",
                  "../../tmp/evil 0xFE11 0x0A01\n\"a/b\" 0xFE11 0x0A01\nlima 0xFE11 0x0A01\n",
                  0xFE11, 0x0A01, true, "lima", "Scanner"},
        ModelCase{"MissingProductIdNeverMatchesZero", "lima 0xFE11\n", 0xFE11, 0, false, "", ""},
        ModelCase{"MissingIdsNeverMatchZero", "lima\n\"quoted\"\n", 0, 0, false, "", ""},
        ModelCase{"BadNumbersSkipped",
                  "a 0xZZ 0x0A01\nb 0xFE11 12G4\nc 0x1FE11 0x0A01\nd 0x 0x0A01\nlima 0xFE11 0x0A01\n",
                  0xFE11, 0x0A01, true, "lima", "Scanner"},
        ModelCase{"UnclosedQuoteSkipped", "\"lima 0xFE11 0x0A01\nlima 0xFE11 0x0A01\n", 0xFE11,
                  0x0A01, true, "lima", "Scanner"},
        ModelCase{"EmptyQuotedNameSkipped", "\"\" 0xFE11 0x0A01\n", 0xFE11, 0x0A01, false, "", ""},
        ModelCase{"LongNameAndTypeCutTo127",
                  kLongName + " 0xFE11 0x0A01 " + kLongType + "\n", 0xFE11, 0x0A01, true,
                  "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm"
                  "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
                  "tttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttt"
                  "ttttttttttttttttttttttttttttttttttttttttttttttt"},
        ModelCase{"LongCommentThenMatch", "#" + std::string(5000, 'x') + "\nlima 0xFE11 0x0A01\n",
                  0xFE11, 0x0A01, true, "lima", "Scanner"}),
    [](const testing::TestParamInfo<ModelCase>& info) { return info.param.label; });

TEST(ModelFileLookup, SaneConfigDirIsSearchedFirst)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/pelvox_conf_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/DeviceList_pelvox.conf";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("from_env 0x1234 0x5678 Test\n", f);
    std::fclose(f);

    // The folder that does not exist comes first, so the model is found only if the search goes on
    // to the next folder of the list.
    const std::string dirs = std::string("/nonexistent-pelvox:") + dir;
    setenv("SANE_CONFIG_DIR", dirs.c_str(), 1);
    char model[kModelTextSize] = {};
    char type[kModelTextSize] = {};
    bool found = false;
    EXPECT_EQ(LookUpModel(0x1234, 0x5678, model, type, &found), SANE_STATUS_GOOD);
    EXPECT_TRUE(found);
    EXPECT_STREQ(model, "from_env");
    EXPECT_STREQ(type, "Test");
    // The environment belongs to the whole process, so a value left behind would steer the
    // look-ups of later tests.
    unsetenv("SANE_CONFIG_DIR");
    std::remove(path.c_str());
    // rmdir removes only an empty folder, so the file has to be gone first.
    rmdir(dir);
}

// A read that fails in the middle of the file (as getline does when it has no memory for
// a line) must not read as the file's end: the scanner on a later line would be left out.
TEST(ModelFileLookup, AFailedReadIsNoEndOfFile)
{
    // Counts the reads so that the first can succeed and the later ones fail. The stream keeps a
    // pointer to this local, so it is closed before the test returns.
    struct Reads {
        int calls = 0;
    } reads;
    // The callbacks left null are allowed: the stream then cannot seek, and closing it calls
    // nothing.
    cookie_io_functions_t io{};
    // A lambda without captures converts to the plain function pointer that the struct needs, so
    // the state has to come in through the cookie.
    io.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
        // The count is compared before it is raised: the first call sees 0 and delivers the text,
        // the second sees 1 and fails.
        if (static_cast<Reads*>(cookie)->calls++ > 0) {
            errno = EIO;
            // Returning 0 would mean end of file. Only -1 sets the stream's error flag, which
            // tells the two apart.
            return -1;
        }
        const char text[] = "other 0x0001 0x0002\n";
        // The terminator is left out, which makes 20 bytes, and no more is copied than the
        // stream's buffer takes.
        const size_t n = std::min(size, sizeof text - 1);
        std::memcpy(buffer, text, n);
        return static_cast<ssize_t>(n);
    };
    FILE* file = fopencookie(&reads, "r", io);
    ASSERT_NE(file, nullptr);
    char model[kModelTextSize] = {};
    char type[kModelTextSize] = {};
    // The line that was delivered has other ids, so the search must read on and meet the error.
    // NotListed here would mean that the error was taken for the end of the file.
    EXPECT_EQ(FindModelInFile(file, 0xFE11, 0x0A01, model, type), ModelLookup::ReadFailed);
    std::fclose(file);
}

// What stands in the first folder of SANE_CONFIG_DIR under the model file's name; the
// second folder always holds a model file that lists the ids as "second".
struct ModelFileShape {
    const char* label;
    // Called with a path in a fresh folder where nothing exists yet; the Missing row leaves it
    // that way.
    std::function<void(const std::string& path)> make;
    const char* model;  // the model found, "" for none
    const char* log;    // what the debug log at level 256 must hold
    // The default lets a row leave the status out; only SymlinkLoop states another one.
    SANE_Status status = SANE_STATUS_GOOD;
};

void PrintTo(const ModelFileShape& c, std::ostream* os) { *os << c.label; }

// A failed ASSERT leaves only this function. The test is marked as failed, but the caller goes on.
void WriteFile(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

class ModelFileInFirstFolder : public testing::TestWithParam<ModelFileShape> {
protected:
    // If an ASSERT fails here, gtest skips the test body but still runs TearDown.
    void SetUp() override
    {
        ASSERT_NE(mkdtemp(first_), nullptr);
        ASSERT_NE(mkdtemp(second_), nullptr);
        WriteFile(std::string(second_) + "/DeviceList_pelvox.conf", "second 0xFE11 0x0A01\n");
        setenv("SANE_CONFIG_DIR", (std::string(first_) + ":" + second_).c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("SANE_CONFIG_DIR");
        for (const char* dir : {first_, second_}) {
            const std::string path = std::string(dir) + "/DeviceList_pelvox.conf";
            // The path may be a directory, a fifo, a link, a plain file or nothing. rmdir takes
            // only the directory, and unlink takes the rest. For a link, unlink removes the link
            // itself and leaves its target, such as /dev/zero, alone.
            if (rmdir(path.c_str()) != 0)
                unlink(path.c_str());
            rmdir(dir);
        }
    }
    // mkdtemp writes the real names into these arrays. gtest builds a new fixture for each row, so
    // each one starts from the unused templates.
    char first_[32] = "/tmp/pelvox_first_XXXXXX";
    char second_[32] = "/tmp/pelvox_second_XXXXXX";
};

// A file of the first folder that opens is the model file, even one that lists nothing
// (a folder that holds one is the administrator's choice); anything that is no regular
// file within the bound is passed over, named in the log, and never blocks or floods. A
// file that is there but cannot be opened is no missing file: the look-up fails with its
// reason rather than answering "no scanner".
TEST_P(ModelFileInFirstFolder, IsReadOrPassedOverWithALogLine)
{
    const ModelFileShape& c = GetParam();
    const std::string path = std::string(first_) + "/DeviceList_pelvox.conf";
    c.make(path);
    char model[kModelTextSize] = {};
    char type[kModelTextSize] = {};
    bool found = false;
    // No row expects this status, so it shows up if the look-up never ran.
    SANE_Status status = SANE_STATUS_INVAL;
    // The helper returns the log, so the look-up's own status has to leave the lambda by
    // reference.
    const std::string log =
        BackendLogOf([&] { status = LookUpModel(0xFE11, 0x0A01, model, type, &found); }, 256);
    EXPECT_EQ(status, c.status);
    // An empty expected model stands for "not found", so the row needs no separate flag.
    EXPECT_EQ(found, c.model[0] != '\0');
    EXPECT_STREQ(model, c.model);
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
}

const std::string kCutName(130, 'n');
// The row below keeps only the c_str() of this string, so it must outlive the tests. Its length
// follows kModelTextSize, while the 127 in that row's log text is written out and has to be
// changed by hand along with it.
const std::string kKeptName(kModelTextSize - 1, 'n');

INSTANTIATE_TEST_SUITE_P(
    Shapes, ModelFileInFirstFolder,
    testing::Values(
        ModelFileShape{"Missing", [](const std::string&) {}, "second", "DeviceList_pelvox.conf: missing"},
        ModelFileShape{"Directory", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); },
                       "second", "DeviceList_pelvox.conf: not a regular file"},
        ModelFileShape{"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "second",
                       "DeviceList_pelvox.conf: not a regular file"},
        ModelFileShape{"LinkToDevZero", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); },
                       "second", "DeviceList_pelvox.conf: not a regular file"},
        ModelFileShape{"LinkToDevUrandom",
                       [](const std::string& p) { ASSERT_EQ(symlink("/dev/urandom", p.c_str()), 0); }, "second",
                       "DeviceList_pelvox.conf: not a regular file"},
        ModelFileShape{"OverTheBound",
                       [](const std::string& p) {
                           // The matching line at the top would give "first" if the file were read
                           // at all, so "second" proves that its size alone rules it out.
                           WriteFile(p, "first 0xFE11 0x0A01\n");
                           // Extends the file to 64 MiB (67108864 bytes). The added part is a hole
                           // that reads as zeros, so hardly any disk space is used.
                           ASSERT_EQ(truncate(p.c_str(), 64 << 20), 0);
                       },
                       "second", "DeviceList_pelvox.conf: larger than the bound"},
        ModelFileShape{"SymlinkLoop", [](const std::string& p) { ASSERT_EQ(symlink(p.c_str(), p.c_str()), 0); }, "",
                       "DeviceList_pelvox.conf cannot be opened", SANE_STATUS_IO_ERROR},
        ModelFileShape{"ListsOtherIds", [](const std::string& p) { WriteFile(p, "first 0x0001 0x0002\n"); }, "",
                       "DeviceList_pelvox.conf: opened"},
        ModelFileShape{"MalformedLinesSaidWhy",
                       [](const std::string& p) { WriteFile(p, "# comment\nfirst 0xFE11\nfirst 0xFE11 0x0A01\n"); },
                       "first", "line 2 skipped: no 16-bit hexadecimal product id"},
        ModelFileShape{"UnclosedQuoteSaidWhy",
                       [](const std::string& p) { WriteFile(p, "\"first 0xFE11 0x0A01\nfirst 0xFE11 0x0A01\n"); },
                       "first", "line 1 skipped: the model name's closing quote is missing"},
        ModelFileShape{"LongModelNameCutSaid",
                       [](const std::string& p) { WriteFile(p, kCutName + " 0xFE11 0x0A01\n"); },
                       kKeptName.c_str(),
                       "line 1: model name cut to 127 characters"}),
    [](const testing::TestParamInfo<ModelFileShape>& info) { return info.param.label; });

// One usb.ids text, the vendor id looked up and the name expected, which is compared only when
// found is true.
struct VendorCase {
    const char* label;
    std::string text;
    int vid;
    bool found;
    const char* name;
};

void PrintTo(const VendorCase& c, std::ostream* os) { *os << c.label; }

class UsbIdsLookup : public testing::TestWithParam<VendorCase> {};

TEST_P(UsbIdsLookup, TakesTheLastMatchingVendorLine)
{
    const VendorCase& c = GetParam();
    MemoryFile mem(c.text);
    ASSERT_NE(mem.file, nullptr);
    char name[128] = "untouched";
    EXPECT_EQ(FindVendorInUsbIds(mem.file, c.vid, name, sizeof name), c.found);
    if (c.found) {
        EXPECT_STREQ(name, c.name);
    }
}

// NonHexDigitCountsAsZero reads 1x2y digit by digit as 1, 0, 2, 0, hence 0x1020. In
// TailOfLongLineIsNotALine "abcd" starts at offset 6 + 248 = 254. A reader that took the line in
// pieces and had one begin there would see a vendor line "abcd  Fake".
INSTANTIATE_TEST_SUITE_P(
    Lines, UsbIdsLookup,
    testing::Values(
        VendorCase{"VendorLine", "# comment\n1d6b  Linux Foundation\n\t0002  2.0 root hub\n",
                   0x1d6b, true, "Linux Foundation"},
        VendorCase{"LaterLineReplacesEarlier", "abcd  First\nabcd  Second\n", 0xabcd, true, "Second"},
        VendorCase{"DeviceAndClassLinesIgnored", "\tabcd  Device\nC abcd  Class\n", 0xabcd, false, ""},
        VendorCase{"NonHexDigitCountsAsZero", "1x2y  Odd\n", 0x1020, true, "Odd"},
        VendorCase{"UpperCaseStartIsNoVendorLine", "ABCD  Upper\n", 0xabcd, false, ""},
        VendorCase{"LineWithoutNameSkipped", "abcd\nabcd  \nab\n", 0xabcd, false, ""},
        VendorCase{"LastLineWithoutLineFeed", "abcd  Tail", 0xabcd, true, "Tail"},
        VendorCase{"TailOfLongLineIsNotALine",
                   "0000  " + std::string(248, 'x') + "abcd  Fake\n", 0xabcd, false, ""}),
    [](const testing::TestParamInfo<VendorCase>& info) { return info.param.label; });

TEST(UsbIdsLookup, LongNameFillsTheBufferTerminated)
{
    MemoryFile mem("abcd  " + std::string(400, 'n') + "\n");
    char name[16];
    // This has to be an ASSERT: name is not initialised, so it may be compared only after a find.
    // Of the 400 letters 15 fit, and the 16th byte is the terminator.
    ASSERT_TRUE(FindVendorInUsbIds(mem.file, 0xabcd, name, sizeof name));
    EXPECT_EQ(std::string(name), std::string(15, 'n'));
}

// The test supplies no usb.ids, so this name has to come out whatever the machine has installed.
TEST(VendorName, MakerIdNeedsNoLookUp)
{
    char name[128];
    GetVendorName(name, sizeof name, kMakerVendorId);
    EXPECT_STREQ(name, "Pelvox");
}

}  // namespace
