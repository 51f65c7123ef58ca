// Raw colour lines that the crop exports turn into JPEG batches (compact pages, and
// pages of 32 inches or more): every sampling the encoder may choose, widths whose
// batches end inside a 16-line MCU row of theirs and widths whose batches do not, pages
// of one batch, just over one and several, through both exports with raster and JFIF
// output; each row of the page against its input row, within the coding's loss.
#include "tests/imagelib/jpegcrop/crop_export_calls.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace croptest;

// Named: the test program is built as one unit.
namespace cropbatches {

// A colour page whose rows each differ from the rows 8 above and below by about 48
// levels, in smooth ramps the coding keeps within a few: row y is a triangle wave along
// the row moved 6 pixels a row, the same in the three channels (so that subsampled
// colour loses nothing by it).
Bytes RampPage(int width, int lines)
{
    const int span = width + 6 * lines;
    Bytes wave(size_t(span) * 3);
    for (int x = 0; x < span; ++x) std::fill_n(wave.begin() + 3 * x, 3, uint8_t(std::abs(x % 510 - 255)));
    Bytes page(size_t(width) * lines * 3);
    const size_t row = size_t(width) * 3;
    for (int y = 0; y < lines; ++y) std::memcpy(page.data() + y * row, wave.data() + size_t(6 * y) * 3, row);
    return page;
}

// Mean level difference of each pixel byte of a row.
double RowError(const uint8_t* a, const uint8_t* b, size_t bytes)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < bytes; ++i) sum += uint64_t(a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
    return double(sum) / double(bytes);
}

// The coding's loss on these ramps stays under 5 levels a byte at every quality here; a
// row 8 lines off is some 17 to 48 levels off.
constexpr double kLoss = 8;
// The most lines a block of whole 16-line MCU rows holds.
constexpr int kFrameLines = 65520;

struct BatchRow {
    const char* name;
    Family family;
    bool jfifOut, compact;
    uint8_t quality;  // the caller's JPEG quality byte (JFIF output)
    int width, lines;
    int yRes;         // a page of 32 inches or more is batched without compact mode
    int strip;        // lines a call
};

// Widths by the batch of 8-line rows that fills 65535 blocks: 65535 pixels give 8192
// blocks a row and batches of 7 such rows; 58256 pixels, 7282 blocks and 8 rows. Quality
// bytes by their sampling selector (bits 4-6): 0x1_ 1x2 and 0x2_ 2x2 luminance, 16-line
// MCU rows; 0x0_ and 0x3_ 2x1, 8-line rows. Raster output is batched at the crop's own
// quality, whose MCU rows are 16 lines. 64 lines are just over one batch, 104 several; a
// page of 32 inches or more at 1 dpi is cropped by content range. A page 8 pixels wide
// fills a frame's height before its blocks. A batch is some 4 million pixels whatever the
// width, so JpegCropCont, which batches and hands out through the same code, takes one
// row of each output and of each mode.
const BatchRow kRows[] = {
    {"CropJfifCompactQuality26", Family::kCrop, true, true, 26, 65535, 64, 300, 24},
    {"CropJfifSampling2x2Coarsest", Family::kCrop, true, false, 0x20, 65535, 64, 1, 24},
    {"CropRasterCompactEvenRows", Family::kCrop, false, true, 0, 58256, 72, 300, 24},
    {"CropRasterSeveralBatches", Family::kCrop, false, false, 0, 65535, 104, 3, 24},
    {"CropContJfifCompactEightLineRows", Family::kCropCont, true, true, 58, 65535, 64, 300, 24},
    {"CropContRaster", Family::kCropCont, false, false, 0, 65535, 64, 1, 24},
    {"CropJfifCompactOneBatch", Family::kCrop, true, true, 0x1F, 2048, 300, 300, 24},
    {"CropJfifCompactNarrowPastAFrame", Family::kCrop, true, true, 0x1F, 8, 65600, 300, 4100},
};

void PrintTo(const BatchRow& r, std::ostream* os) { *os << r.name; }

class CropBatches : public CropTest, public ::testing::WithParamInterface<BatchRow> {};

TEST_P(CropBatches, EveryRowIsItsInputRow)
{
    const BatchRow& r = GetParam();
    const Bytes page = RampPage(r.width, r.lines);
    const size_t row = size_t(r.width) * 3;
    NIDATA ni = pageRecord(24, false, r.width, 0, r.yRes);
    ni.InImage.XRes = 300;
    if (r.jfifOut) askJfifOut(ni, r.quality);
    if (r.compact) ni.OutImage.OutMode |= 0x2000;
    for (int y = 0; y < r.lines; y += r.strip) {
        ni.InImage.Line = uint32_t(std::min(r.strip, r.lines - y));
        ASSERT_EQ(Call(r.family, page.data() + y * row, 0, false, ni).msg, 0) << "the strip at line " << y;
    }
    int lines = 0, wrong = 0, streams = 0;
    const ExportAnswer last = ReadPage(
        r.family, ni, r.jfifOut, nullptr,
        [&](const uint8_t* rows, int n, int width) {
            ASSERT_EQ(width, r.width);
            for (int y = 0; y < n && lines + y < r.lines; ++y) {
                const double e = RowError(rows + y * row, page.data() + (lines + y) * row, row);
                if (e >= kLoss && ++wrong <= 3)
                    ADD_FAILURE() << "row " << lines + y << " is " << e << " levels off its input row";
            }
            lines += n;
        },
        [&](const Bytes&) { ++streams; });
    ASSERT_EQ(last.msg, 0);
    EXPECT_EQ(last.status, 0);
    EXPECT_EQ(lines, r.lines);
    // The batches join into one JFIF stream up to a frame's height: the driver's JPEG
    // encode thread takes a page as one stream.
    if (r.jfifOut) {
        EXPECT_EQ(streams, (r.lines + kFrameLines - 1) / kFrameLines) << "JFIF streams of the page";
    }
    EXPECT_EQ(wrong, 0) << "rows off their input rows";
}

INSTANTIATE_TEST_SUITE_P(Pages, CropBatches, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<BatchRow>& i) { return std::string(i.param.name); });

}  // namespace cropbatches
