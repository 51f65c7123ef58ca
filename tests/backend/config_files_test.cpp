// The model file and usb.ids readers: what each kind of line gives, and that long
// lines, missing fields and bad numbers are survived.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend/binding/model_file.h"
#include "backend/binding/usb_ids.h"

namespace {

// An exact-size in-memory file, so a read past the text is an error ASan sees.
struct MemoryFile {
    explicit MemoryFile(const std::string& text)
        : copy(static_cast<char*>(std::malloc(text.size() + 1)))
    {
        text.copy(copy, text.size());
        file = fmemopen(copy, text.size(), "r");
    }
    ~MemoryFile()
    {
        if (file)
            std::fclose(file);
        std::free(copy);
    }
    char* copy;
    FILE* file;
};

struct ModelCase {
    const char* label;
    std::string text;
    int vid, pid;
    bool found;
    const char* model;
    const char* type;
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.label; }

class ModelFileLookup : public testing::TestWithParam<ModelCase> {};

TEST_P(ModelFileLookup, FindsTheFirstUsableMatchingLine)
{
    const ModelCase& c = GetParam();
    MemoryFile mem(c.text);
    ASSERT_NE(mem.file, nullptr);
    char model[kModelTextSize] = "untouched";
    char type[kModelTextSize] = "untouched";
    EXPECT_EQ(FindModelInFile(mem.file, c.vid, c.pid, model, type), c.found);
    if (c.found) {
        EXPECT_STREQ(model, c.model);
        EXPECT_STREQ(type, c.type);
    }
}

const std::string kLongName(300, 'm');
const std::string kLongType(300, 't');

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
    char dir[] = "/tmp/pelvox_conf_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/DeviceList_pelvox.conf";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("from_env 0x1234 0x5678 Test\n", f);
    std::fclose(f);

    const std::string dirs = std::string("/nonexistent-pelvox:") + dir;
    setenv("SANE_CONFIG_DIR", dirs.c_str(), 1);
    char model[kModelTextSize] = {};
    char type[kModelTextSize] = {};
    EXPECT_EQ(GetConnectedScannerName(model, type, 0x1234, 0x5678), 1);
    EXPECT_STREQ(model, "from_env");
    EXPECT_STREQ(type, "Test");
    unsetenv("SANE_CONFIG_DIR");
    std::remove(path.c_str());
    rmdir(dir);
}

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
    ASSERT_TRUE(FindVendorInUsbIds(mem.file, 0xabcd, name, sizeof name));
    EXPECT_EQ(std::string(name), std::string(15, 'n'));
}

TEST(VendorName, MakerIdNeedsNoLookUp)
{
    char name[128];
    GetVendorName(name, sizeof name, kMakerVendorId);
    EXPECT_STREQ(name, "Pelvox");
}

}  // namespace
