// Debug output: escaped formatting, bounded file names, dumps, the histogram plot, log
// lines and the interval timer.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "counting_allocator.h"
#include "imagelib/toolkit/debug_output.h"
#include "imagelib/toolkit/tracked_memory.h"
#include "tests/imagelib/exports/interface_test_support.h"

namespace {

// Exercises the text, file, plot, log and timer helpers. Tests that touch files use the
// DebugOutput fixture, which points the debug path at a temporary folder and afterwards clears the
// path and the dump callback and releases kDebugTag, because these settings outlive a single test.
// Dumps and logs are read back from the folder, while the plot goes to CapturedPlot through the
// callback so that its pixels can be counted directly.
constexpr ZROwnerTag kDebugTag = 0x0DB6;

class DebugOutput : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SetDebugPath((folder_.path() + "/").c_str())); }
    void TearDown() override
    {
        // The path is cleared here, before the member folder_ is destroyed, so it does not go on
        // naming this test's folder.
        SetDebugPath("");
        zrSetFileDumpCallback(nullptr);
        FreeOwnerBlocks(1, 0, kDebugTag);
    }
    TempFolder folder_;
};

TEST(FormatEscaped, DoublesPercentWithinThePlacesGiven)
{
    struct Case {
        int32_t n;
        const char* expected;
    } cases[] = {{5, "a%%b"}, {4, "a%%"}, {3, "a"}, {1, ""}};
    // The full result is a%%b, and n includes the terminator. With n = 5 it fits, and with n = 4
    // the b is lost. With n = 3 only the a remains, because a doubled percent sign is never split.
    for (const Case& c : cases) {
        char out[16] = "untouched";
        ASSERT_EQ(zrFormatEscaped(out, c.n, "a%cb", '%'), out);
        EXPECT_STREQ(out, c.expected) << "n = " << c.n;
    }
    char out[4] = "xyz";
    // With no room even for a terminator the call returns null and leaves the buffer alone.
    EXPECT_EQ(zrFormatEscaped(out, 0, "a"), nullptr);
    EXPECT_STREQ(out, "xyz");
    // Text beyond the work buffer is cut, not overrun.
    std::vector<char> big(600, 0);
    zrFormatEscaped(big.data(), 600, "%s", std::string(500, 'q').c_str());
    // The output has room for 600, but the text passes through a work buffer of 256 characters,
    // one of them the terminator.
    EXPECT_EQ(std::string(big.data()).size(), 255u);

    wchar_t wide[8];
    zrFormatEscapedW(wide, 8, L"%ls", L"1%2");
    EXPECT_STREQ(wide, L"1%%2");
}

TEST_F(DebugOutput, FileNamesFollowTheModeAndStayInBounds)
{
    char name[kDebugPathMax] = "unchanged";
    // The mode selects the prefix: 4 puts a four-digit number and an underscore before the name, 2
    // only the underscore, and 1 nothing. Mode 3 is not a naming mode, so the buffer comes back as
    // it was.
    EXPECT_EQ(std::string(zrDebugFileName(name, 4, 7, "x.tif")), folder_.file("0007_x.tif"));
    EXPECT_EQ(std::string(zrDebugFileName(name, 2, 7, "x.tif")), folder_.file("_x.tif"));
    std::strcpy(name, "unchanged");
    EXPECT_STREQ(zrDebugFileName(name, 3, 7, "x.tif"), "unchanged");
    // A folder without its trailing '/' still gets one.
    SetDebugPath(folder_.path().c_str());
    EXPECT_EQ(std::string(zrDebugFileName(name, 1, 0, "y")), folder_.file("y"));
    // A name that does not fit leaves an empty path, so nothing is written.
    const std::string longName(kDebugPathMax, 'n');
    EXPECT_STREQ(zrDebugFileName(name, 4, 0, longName.c_str()), "");
}

TEST_F(DebugOutput, DumpMapsTheMarkedValueAndWritesTheTiff)
{
    const uint8_t pixels[3] = {64, 200, 255};
    uint8_t* copy = nullptr;
    ASSERT_EQ(zrDumpImage(1, 1, pixels, &copy, 3, 1, 300, 64, 255, 500, 2, "_Result.tif", kDebugTag), 0);
    // The marked value 64 becomes 255 without scaling. The others are multiplied by 500 / 1000 and
    // truncated: 200 gives 100, and 255 gives 127 from 127.5.
    EXPECT_EQ(copy[0], 255);
    EXPECT_EQ(copy[1], 100);
    EXPECT_EQ(copy[2], 127);
    const std::string tiff = folder_.read("0000__Result.tif");
    ASSERT_GT(tiff.size(), 3u);
    // The pixel data ends the file, so its last three bytes are the mapped row.
    EXPECT_EQ(tiff.substr(tiff.size() - 3), std::string("\xff\x64\x7f", 3));
    EXPECT_EQ(zrDumpImage(0, 1, pixels, &copy, 3, 1, 300, 64, 255, 500, 2, "off.tif", kDebugTag), ZR_ERR_EMPTY);
    EXPECT_FALSE(folder_.exists("0000_off.tif"));
}

TEST_F(DebugOutput, DumpStopsWhenItsCopyFails)
{
    CountingAllocator counter;
    const uint8_t pixels[4] = {1, 2, 3, 4};
    uint8_t* copy = nullptr;
    // Refuses the very first allocation, which is the copy the dump needs before it can write
    // anything.
    CountingAllocator::FailAfter(0);
    EXPECT_EQ(zrDumpImage(1, 1, pixels, &copy, 4, 1, 300, 0, 0, 1000, 1, "fail.tif", kDebugTag), ZR_ERR_NOMEM);
    CountingAllocator::FailAfter(-1);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(zrDumpImage(1, 1, pixels, &copy, 4, 1, 300, 0, 0, 1000, 3, "fail.tif", kDebugTag), ZR_ERR_PARAM);
    EXPECT_FALSE(folder_.exists("0000_fail.tif"));
}

TEST_F(DebugOutput, DefaultDumpsSkipOtherDepthsAndUnfitNames)
{
    const uint8_t pixels[8] = {};
    // An unsupported depth is skipped with result 0, so success here does not mean that a file
    // exists.
    EXPECT_EQ(zrDumpImageDefault(pixels, 2, 2, 300, 16, 4, 1, "deep.tif"), 0);
    EXPECT_FALSE(folder_.exists("0001_deep.tif"));
    // A folder at the configuration's length bound still fits; the joined path is bounded.
    std::string deep = folder_.path();
    while (deep.size() < kIniTextMax - 20) deep += "/" + std::string(40, 'd');
    std::filesystem::create_directories(deep);
    ASSERT_TRUE(SetDebugPath(deep.c_str()));
    EXPECT_EQ(zrWriteFileDefault(pixels, 2, 2, 300, 8, 4, 1, "raw.tif"), 0);
    EXPECT_TRUE(std::filesystem::exists(deep + "/0001_raw.tif"));
    // Folder and name together already reach the bound, which leaves no room for the separator,
    // the number or the terminator; the dump is skipped and still answers 0.
    const std::string tooLong(kDebugPathMax - deep.size(), 'z');
    EXPECT_EQ(zrDumpImageDefault(pixels, 2, 2, 300, 8, 4, 1, tooLong.c_str()), 0);
}

// Receives the plot in place of a file. The callback is a plain function pointer with no context
// argument, so the result is kept in static members, and the pixels are copied because the buffer
// belongs to the caller. One byte per pixel is assumed.
struct CapturedPlot {
    static std::vector<uint8_t> pixels;
    static int32_t width, height;
    static int32_t Capture(const uint8_t* p, int32_t w, int32_t h, uint16_t, int32_t, int32_t, int32_t, const char*)
    {
        pixels.assign(p, p + w * h);
        width = w;
        height = h;
        return 0;
    }
};
std::vector<uint8_t> CapturedPlot::pixels;
int32_t CapturedPlot::width, CapturedPlot::height;

TEST_F(DebugOutput, HistogramPlotDrawsBarsInsideItsValues)
{
    zrSetFileDumpCallback(CapturedPlot::Capture);
    const int32_t values[3] = {1, 4, 2};
    ZRHistogramPlot plot{};
    plot.sizeMode = 4;  // one column per value
    plot.height = 4;
    plot.columnStep = plot.rowStep = 0;  // no grid
    plot.values = values;
    plot.valueCount = 3;
    plot.lowIndex = 0;
    plot.highIndex = 2;
    plot.lowCount = 0;
    // Counts 0 to 3 cover the four rows one by one, so the value 4 fills its whole column, and 1
    // and 2 take one and two rows.
    plot.highCount = 3;
    ASSERT_EQ(zrPlotHistogram(1, 1, plot, "h.tif"), 0);
    ASSERT_EQ(CapturedPlot::width, 3);
    auto column = [](int x) {
        int black = 0;
        for (int y = 0; y < CapturedPlot::height; ++y) black += CapturedPlot::pixels[y * 3 + x] == 0;
        return black;
    };
    EXPECT_EQ(column(0), 1);
    EXPECT_EQ(column(1), 4);
    EXPECT_EQ(column(2), 2);
    // Indexes past the values draw nothing (and read nothing).
    plot.sizeMode = 0;
    plot.width = 10;
    plot.indexRangeMode = 1;
    EXPECT_EQ(zrPlotHistogram(1, 1, plot, "h.tif"), 0);
    plot.sizeMode = 4;
    // With one column per value, no values would mean a picture of width zero, so this is refused.
    plot.valueCount = 0;
    EXPECT_EQ(zrPlotHistogram(1, 1, plot, "h.tif"), ZR_ERR_RANGE);
    EXPECT_EQ(zrPlotHistogram(0, 1, plot, "h.tif"), ZR_ERR_DISABLED);
    plot.valueCount = 3;
    EXPECT_EQ(zrPlotHistogramBig5(1, 1, plot, "plain.tif"), 0);
    // The byte 0xff cannot begin a Big5 character, so converting the name fails; the same plot
    // succeeded just above under a plain name.
    EXPECT_EQ(zrPlotHistogramBig5(1, 1, plot, "\xff\xff"), ZR_ERR_ICONV);
}

TEST_F(DebugOutput, LogLinesGoIntoTheFolderAndLongTextIsCut)
{
    EXPECT_EQ(zrLogWriteLine("toolkit.log", "zr", 1, "%d%%", 5), 0);
    EXPECT_EQ(zrLogWrite("toolkit.log", "zr", 0, "%s", std::string(3000, 'w').c_str()), 0);
    const std::string text = folder_.read("toolkit.log");
    // The line form adds the bracketed prefix and the newline; zrLogWrite adds neither, so the w
    // follows directly.
    EXPECT_EQ(text.substr(0, 11), "[zr_y] 5%\nw");
    // The first line is 10 bytes long, and the 3000 characters are cut to the buffer size less its
    // terminator.
    EXPECT_EQ(text.size(), 10u + kDebugPathMax - 1);
    EXPECT_EQ(zrLogWriteLineW(L"wide.log", L"t", 1, L"%d", 7), 0);
    EXPECT_EQ(folder_.read("wide.log"), "[t_y] 7\n");
    // Logging does not create a missing folder; opening the file fails and the error is returned.
    SetDebugPath((folder_.path() + "/missing/").c_str());
    EXPECT_EQ(zrLogWrite("toolkit.log", "zr", 0, "x"), ZR_ERR_FILE);
}

TEST(Timer, ExpiresOnlyAfterTheLimit)
{
    // The answer of this first call is ignored, because it depends on what the slot held before.
    zrTimerExpired(1, 5000);
    EXPECT_EQ(zrTimerExpired(1, 5000), 0);
    const clock_t start = clock();
    // Waits for the clock to advance, since a limit of 0 expires only once some time has passed.
    // clock() measures processor time, so the loop has to stay busy; sleeping might not move it.
    while (clock() == start) {
    }
    EXPECT_EQ(zrTimerExpired(0, 0), 1);
    EXPECT_EQ(zrTimerExpired(2, 0), 0);  // no such slot
}

TEST(DebugEntries, ArgumentLessEntriesAnswerTheirConstants)
{
    EXPECT_EQ(zrDebugIdle(), 0);
    EXPECT_EQ(zrDebugUnavailable(), -3);
}

}  // namespace
