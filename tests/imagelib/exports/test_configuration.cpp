// Veltro.ini lookup rules, the per-scanner precedence, the library's own directory and
// the product settings.
#include <libgen.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "imagelib/services/product_settings.h"
#include "imagelib/services/result_codes.h"
#include "tests/imagelib/exports/interface_test_support.h"

namespace {

class IniTest : public LibraryStateTest {
protected:
    int64_t ReadInt(const char* section, const char* key, int32_t& value)
    {
        int32_t len = 0;
        return ReadIniFile(kVeltroIniName, section, key, &value, &len, 'i');
    }
};

struct IntCase {
    const char* name;
    const char* ini;
    const char* section;
    int64_t result;
    int32_t value;
};

class IniIntegerTest : public IniTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(IniIntegerTest, ReadsTheFirstMatchingLine)
{
    const IntCase& c = GetParam();
    folder.write(kVeltroIniName, c.ini);
    int32_t value = 12345;
    EXPECT_EQ(ReadInt(c.section, "DEBUGLEVEL", value), c.result);
    if (c.result == 0) {
        EXPECT_EQ(value, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniIntegerTest,
    ::testing::Values(
        IntCase{"SignedWithBlanks", "[Veltro]\nDEBUGLEVEL = -3\n", "Veltro", 0, -3},
        IntCase{"NoDigitsIsPassedOver", "[Veltro]\nDEBUGLEVEL=abc\nDEBUGLEVEL=2\n", "Veltro", 0, 2},
        IntCase{"LettersMatchWithoutCase", "[VELTRO]\ndebuglevel=7\n", "veltro", 0, 7},
        IntCase{"ValueAfterTheLastEquals", "[Veltro]\nDEBUGLEVEL=1=9\n", "Veltro", 0, 9},
        IntCase{"OtherSectionIsNotRead", "[Other]\nDEBUGLEVEL=1\n[Veltro]\nX=1\n", "Veltro", ERR_NODATA, 0},
        IntCase{"SectionSearchedTwice", "[Veltro]\nA=1\n[Other]\nDEBUGLEVEL=1\n[Veltro]\nDEBUGLEVEL=4\n",
                "Veltro", 0, 4},
        IntCase{"NoSectionSearchesWholeFile", "[Other]\nDEBUGLEVEL=6\n", "", 0, 6},
        IntCase{"HugeNumberSaturates", "[Veltro]\nDEBUGLEVEL=99999999999999999999\n", "Veltro", 0, INT32_MAX}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniTest, ATextLongerThanTheCallersBufferIsPassedOverNeverCut)
{
    folder.write(kVeltroIniName, "[Veltro]\nDEBUGPATH=\nDEBUGPATH=/var/log/img\n");
    char text[kIniTextMax + 1];
    for (int32_t limit : {kIniTextMax, 12, 11, 4, 0}) {
        int32_t len = limit;
        const int64_t result = ReadIniFile(kVeltroIniName, "Veltro", "DEBUGPATH", text, &len, 's');
        if (limit >= 12) {
            ASSERT_EQ(result, 0) << limit;
            EXPECT_STREQ(text, "/var/log/img");
            EXPECT_EQ(len, 12);
        } else {
            EXPECT_EQ(result, ERR_NODATA) << limit;
        }
    }
}

struct LineBoundCase {
    const char* name;
    std::string lines;
    int64_t result;
    int32_t value;
};

void PrintTo(const LineBoundCase& c, std::ostream* os) { *os << c.name; }

class IniLineBoundTest : public IniTest, public ::testing::WithParamInterface<LineBoundCase> {};

// The line reader takes 1,023 bytes a line; a longer line is passed over whole: neither
// its start (cut) nor its tail (read as a line of its own) is used.
TEST_P(IniLineBoundTest, ALineOverTheBoundIsPassedOverWhole)
{
    const LineBoundCase& c = GetParam();
    folder.write(kVeltroIniName, "[Veltro]\n" + c.lines);
    int32_t value = -1;
    EXPECT_EQ(ReadInt("Veltro", "DEBUGLEVEL", value), c.result);
    if (c.result == 0) {
        EXPECT_EQ(value, c.value);
    }
}

std::string LevelLine(size_t length, char last)
{
    std::string line = "DEBUGLEVEL=";
    line.append(length - line.size() - 1, '0');
    return line + last + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniLineBoundTest,
    ::testing::Values(LineBoundCase{"KeyLineAtTheBound", LevelLine(1023, '5'), 0, 5},
                      LineBoundCase{"KeyLinePastTheBound", LevelLine(1024, '5'), ERR_NODATA, 0},
                      LineBoundCase{"KeyLinePastTheBoundThenAWholeOne", LevelLine(1024, '5') + "DEBUGLEVEL=7\n", 0, 7},
                      LineBoundCase{"CommentWhoseTailIsAKeyLine", std::string(1100, '#') + "DEBUGLEVEL=5\n", ERR_NODATA, 0},
                      LineBoundCase{"CommentAtTheBoundThenAKeyLine", std::string(1023, '#') + "\nDEBUGLEVEL=5\n", 0, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniTest, MissingFilesAndBadArgumentsGiveTheirCodes)
{
    int32_t value = 0, len = 0;
    EXPECT_EQ(ReadInt("Veltro", "DEBUGLEVEL", value), SS_ILLEGALDATA);
    folder.write(kVeltroIniName, "[Veltro]\nDEBUGLEVEL=1\n");
    EXPECT_EQ(ReadIniFile(kVeltroIniName, "Veltro", nullptr, &value, &len, 'i'), SS_BITSUNSUPPORTED);
    EXPECT_EQ(ReadIniFile(kVeltroIniName, "Veltro", "DEBUGLEVEL", nullptr, &len, 'i'), SS_BITSUNSUPPORTED);
    EXPECT_EQ(ReadIniFile(kVeltroIniName, "Veltro", "DEBUGLEVEL", &value, nullptr, 'i'), SS_BITSUNSUPPORTED);
    EXPECT_EQ(ReadIniFile(kVeltroIniName, "Veltro", "DEBUGLEVEL", &value, &len, 'x'), SS_BITSUNSUPPORTED);
    EXPECT_EQ(ReadScannerSettings(kVeltroIniName, "", nullptr, &value, &len, 'i'), SS_ILLEGALINPUTBUFFER);
    EXPECT_EQ(ReadScannerSettings(kVeltroIniName, "", "DEBUGLEVEL", &value, nullptr, 'i'),
              SS_ILLEGALINPUTBUFFER);
}

struct PrecedenceCase {
    const char* name;
    const char* ini;
    const char* model;
    int64_t result;
    int32_t value;
};

class ScannerSettingsTest : public IniTest, public ::testing::WithParamInterface<PrecedenceCase> {};

TEST_P(ScannerSettingsTest, FirstHitWins)
{
    const PrecedenceCase& c = GetParam();
    folder.write(kVeltroIniName, c.ini);
    int32_t value = -1, len = 0;
    EXPECT_EQ(ReadScannerSettings(kVeltroIniName, c.model, "SwitchBackground", &value, &len, 'i'), c.result);
    if (c.result == 0) {
        EXPECT_EQ(value, c.value);
    }
}

constexpr const char* kAllThree =
    "[Veltro]\nSwitchBackground=1\n[0A01FE11]\nModelSeries=Series9\nSwitchBackground=2\n"
    "[Series9]\nSwitchBackground=3\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ScannerSettingsTest,
    ::testing::Values(
        PrecedenceCase{"SeriesWins", kAllThree, "0A01FE11", 0, 3},
        PrecedenceCase{"ScannerWithoutSeries",
                       "[Veltro]\nSwitchBackground=1\n[0A01FE11]\nSwitchBackground=2\n", "0A01FE11", 0, 2},
        PrecedenceCase{"SeriesWithoutKeyFallsToScanner",
                       "[Veltro]\nSwitchBackground=1\n[0A01FE11]\nModelSeries=S\nSwitchBackground=2\n[S]\n",
                       "0A01FE11", 0, 2},
        PrecedenceCase{"EmptyModelUsesLibrarySection", kAllThree, "", 0, 1},
        PrecedenceCase{"UnknownModelUsesLibrarySection", kAllThree, "0B02FE11", 0, 1},
        PrecedenceCase{"NowhereGivesNoData", "[Veltro]\nOther=1\n", "0A01FE11", ERR_NODATA, 0},
        PrecedenceCase{"CrLfLineEnds",
                       "[Veltro]\r\nSwitchBackground=1\r\n[0A01FE11]\r\nModelSeries=Series9\r\n"
                       "SwitchBackground=2\r\n[Series9]\r\nSwitchBackground=3\r\n",
                       "0A01FE11", 0, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModelNameTest, AFullModelFieldStaysBounded)
{
    char model[24];
    std::memset(model, 'A', sizeof(model));
    EXPECT_EQ(std::string(ModelNameOf(model).text), std::string(24, 'A'));
}

TEST(LibraryDirectoryTest, FoundFromTheProcessMapsAndKept)
{
    OverrideLibraryDirectory(nullptr);
    // Linked statically into this test, the library's code lies in the test program.
    char exe[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
    std::string expected = std::string(dirname(exe)) + "/";
    char buffer[PATH_MAX];
    ASSERT_EQ(GetLibraryDirectory(sizeof(buffer), buffer), expected.size());
    EXPECT_EQ(buffer, expected);
    // A buffer too small for the whole directory gets nothing rather than a cut path.
    char small[4] = "xyz";
    EXPECT_EQ(GetLibraryDirectory(sizeof(small), small), 0u);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(GetLibraryDirectory(0, buffer), 0u);
}

// Each index written into a guarded slot: the value lands in its own width and the
// bytes past it stay untouched.
struct SettingCase {
    uint32_t index;
    size_t width;    // 0: nothing written
    double value;
    bool floating;
};

TEST(ProductSettingsTest, ValuesFillTheirWidthAndNoMore)
{
    const SettingCase cases[] = {
        {1, 8, 20, false},   {2, 8, 25, false},   {5, 8, 50, false},   {7, 0, 0, false},
        {8, 8, 37, false},   {9, 1, 0, false},    {10, 1, 255, false}, {13, 1, 105, false},
        {15, 2, 0, false},   {19, 4, 0, false},   {23, 4, 1, false},   {24, 4, 1, false},
        {26, 8, 0, false},   {33, 8, 0, false},   {34, 0, 0, false},   {35, 8, 2.0, true},
        {39, 8, 12.7, true}, {40, 1, 20, false},  {41, 1, 0, false},   {42, 0, 0, false},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.index);
        uint8_t slot[16];
        std::memset(slot, 0xCC, sizeof(slot));
        EXPECT_EQ(GetProductSetting(nullptr, nullptr, c.index, slot), 0);
        for (size_t i = c.width; i < sizeof(slot); ++i) ASSERT_EQ(slot[i], 0xCC) << "byte " << i;
        if (c.width == 0) continue;
        if (c.floating) {
            double d;
            std::memcpy(&d, slot, 8);
            EXPECT_DOUBLE_EQ(d, c.value);
        } else {
            uint64_t v = 0;
            std::memcpy(&v, slot, c.width);
            EXPECT_EQ(v, uint64_t(c.value));
        }
    }
    EXPECT_EQ(GetProductSetting(nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(GetProductSetting(nullptr, nullptr, 1, nullptr), 0);  // no variable: nothing written

    uint8_t zeros[6];
    std::memset(zeros, 0xCC, sizeof(zeros));
    EXPECT_EQ(ReadProductValue("id", "M2SSHEETTYPE", zeros, 0, 4), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(zeros), 6), std::string("\0\0\0\0\xCC\xCC", 6));
}

}  // namespace
