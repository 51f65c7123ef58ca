// Merge2Side on plain duplex sheets (no carrier sheet): the merged page holds the two
// sides as each is cropped on its own by the strip export, side by side or one above
// the other, and nothing else; a later, wider sheet of the job merges as cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imagelib/services/allocator.h"
#include "tests/imagelib/exports/crop_export_fixture.h"
#include "tests/imagelib/exports/crop_page_record.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/merge_two_sides_export.h"

namespace {

// A light document with dark bars on a dark backing, 8-bit gray at 200 dpi.
struct PlainSide {
    int width, height;
    std::vector<uint8_t> px;
};

PlainSide MakeSide(int width, int height, int docW, int docH, int variant)
{
    PlainSide s{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
    const int docX = (width - docW) / 2, docY = (height - docH) / 2;
    uint32_t noise = 12345u + uint32_t(variant);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A little sensor noise: no row of a scan is one flat value.
            noise = noise * 1103515245u + 12345u;
            const int grain = int(noise >> 29);
            const int u = x - docX, v = y - docY;
            const bool doc = u >= 0 && u < docW && v >= 0 && v < docH;
            const bool bar = doc && (v / 40) % 3 == 1 && u > docW / 8 && u < docW * 7 / 8 && (u / (20 + variant)) % 4 != 3;
            s.px[size_t(y) * size_t(width) + size_t(x)] = uint8_t(!doc ? 24 + grain : bar ? 40 + grain : 225 - grain);
        }
    return s;
}

constexpr uint16_t kSideDpi = 200;

NIDATA Record(const PlainSide& s, uint8_t autoCrop, uint8_t rotate, uint8_t merge, uint16_t curPages)
{
    NIDATA ni = CropPageRecord({2, 1, uint32_t(s.width), uint32_t(s.height), kSideDpi, 0}, autoCrop);
    ni.InImage.CurPages = curPages;
    ni.OutImage.Rotate = rotate;
    ni.OutImage.Merge2Side = merge;
    return ni;
}

struct Page {
    int64_t msg = -1, status = -1;
    int width = 0, height = 0;
    std::vector<uint8_t> px;

    uint8_t at(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
};

Page Take(int64_t msg, int64_t status, const NIDATA& ni, void* out)
{
    Page p;
    p.msg = msg, p.status = status;
    p.width = int(ni.OutImage.ImageWidth), p.height = int(ni.OutImage.ImageHeight);
    if (out) p.px.assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + size_t(p.width) * size_t(p.height));
    FreeMemory(out);
    return p;
}

Page Merge(const PlainSide& front, const PlainSide& rear, uint8_t autoCrop, uint8_t rotate, uint8_t merge,
           uint16_t curPages = 1)
{
    NIDATA ni = Record(front, autoCrop, rotate, merge, curPages);
    void* out = nullptr;
    int64_t status = -1;
    const int64_t msg = Merge2Side(front.px.data(), &out, &ni, rear.px.data(), &status);
    return Take(msg, status, ni, out);
}

// The side cropped on its own: a simplex page of the strip export, with the same crop
// and deskew switches, through the same carrier-sheet layer.
Page OwnCrop(const PlainSide& side, uint8_t autoCrop, uint8_t rotate)
{
    NIDATA ni = Record(side, autoCrop, rotate, 0, 1);
    ni.InImage.ScanType = 1;
    int64_t lines = 0, status = -1;
    int64_t msg = DeskewCropCont(side.px.data(), nullptr, &ni, nullptr, &status, &lines);
    void* out = nullptr;
    if (msg == 0) msg = GetDeskewCropContImage(side.px.data(), &out, &ni, nullptr, &status, lines);
    return Take(msg, status, ni, out);
}

// Mean gray difference of `part` against the window of `page` at (x, y).
double MeanDifference(const Page& page, int x0, int y0, const Page& part)
{
    const int w = std::min(part.width, page.width - x0), h = std::min(part.height, page.height - y0);
    if (w <= 0 || h <= 0) return 255;
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) sum += std::abs(int(page.at(x0 + x, y0 + y)) - int(part.at(x, y)));
    return sum / (double(w) * h);
}

// A rear cut from its front's mirrored box may differ from its own crop by the rounding
// of the mirror: a few pixels, nothing like a margin.
constexpr int kMirrorSlack = 8;

struct MergeCase {
    const char* name;
    int width, height, docW, docH;
    uint8_t autoCrop, rotate, merge;
};

class MergedPage : public CropExportTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergedPage, HoldsBothSidesAsCroppedAloneAndNothingElse)
{
    const MergeCase& c = GetParam();
    const PlainSide front = MakeSide(c.width, c.height, c.docW, c.docH, 0);
    const PlainSide rear = MakeSide(c.width, c.height, c.docW, c.docH, 3);
    const Page ownFront = OwnCrop(front, c.autoCrop, c.rotate);
    cdcResetCDC();
    const Page ownRear = OwnCrop(rear, c.autoCrop, c.rotate);
    cdcResetCDC();
    ASSERT_EQ(ownFront.msg, 0);
    ASSERT_EQ(ownRear.msg, 0);

    const Page merged = Merge(front, rear, c.autoCrop, c.rotate, c.merge);
    ASSERT_EQ(merged.msg, 0);
    EXPECT_EQ(merged.status, 0);
    ASSERT_FALSE(merged.px.empty());
    const bool vertical = c.merge & 0x80;
    const int wantW = vertical ? std::max(ownFront.width, ownRear.width) : ownFront.width + ownRear.width;
    const int wantH = vertical ? ownFront.height + ownRear.height : std::max(ownFront.height, ownRear.height);
    EXPECT_NEAR(merged.width, wantW, kMirrorSlack);
    EXPECT_NEAR(merged.height, wantH, kMirrorSlack);
    if (!vertical) {
        // Each side in its place shows its own crop.
        EXPECT_LT(MeanDifference(merged, 0, 0, ownFront), 12.0);
        EXPECT_LT(MeanDifference(merged, merged.width - ownRear.width, 0, ownRear), 12.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    PlainSheets, MergedPage,
    ::testing::Values(
        // The rear cropped by its front (the default) and by itself (AutoCrop 0x40).
        MergeCase{"CropReferFront", 1600, 2200, 1200, 1650, 0x01, 1, 0x01},
        MergeCase{"CropEachSide", 1600, 2200, 1200, 1650, 0x41, 1, 0x01},
        MergeCase{"CropOneAboveTheOther", 1600, 2200, 1200, 1650, 0x01, 1, 0x81},
        // Deskew without a crop: the whole pages, edges and all.
        MergeCase{"DeskewOnly", 1600, 2200, 1200, 1650, 0x00, 1, 0x01},
        // A crop within the image on sides smaller than the merge margin.
        MergeCase{"CropWithinSmallSides", 400, 600, 320, 520, 0x03, 0, 0x01}),
    [](const auto& info) { return std::string(info.param.name); });

// The job's backing is measured on its first sheet; a later sheet wider than that one
// reads the backing's columns (the sanitizer sees any read past them) and still merges.
TEST_F(CropExportTest, ALaterWiderSheetMergesLikeTheFirst)
{
    const PlainSide narrowFront = MakeSide(1200, 1800, 900, 1300, 0), narrowRear = MakeSide(1200, 1800, 900, 1300, 3);
    const PlainSide wideFront = MakeSide(1700, 2200, 1200, 1650, 0), wideRear = MakeSide(1700, 2200, 1200, 1650, 3);
    const Page ownFront = OwnCrop(wideFront, 0x01, 1);
    cdcResetCDC();
    ASSERT_EQ(ownFront.msg, 0);

    const Page first = Merge(narrowFront, narrowRear, 0x01, 1, 0x01, 1);
    ASSERT_EQ(first.msg, 0);
    const Page later = Merge(wideFront, wideRear, 0x01, 1, 0x01, 3);
    ASSERT_EQ(later.msg, 0);
    EXPECT_NEAR(later.width, 2 * ownFront.width, 2 * kMirrorSlack);
    EXPECT_NEAR(later.height, ownFront.height, kMirrorSlack);
}

}  // namespace
