// Rendered feeder pages of CI's small set (A6 and cards at 150 dpi, skewed) over each
// backing through the whole-page crop as an outside caller runs it: DeskewCrop hands out
// the sheet at its own size with paper along every edge, DeskewCropCont with
// GetDeskewCropContImage the same size, and the rectangle DeskewCropOnlyDetectAngle
// reports lies on the sheet's edges. Found on the 100-dpi sample alone, the borders sat a
// step or two inside the sheet at the top and bottom (content cut) and outside it at the
// sides (a line of backing), and on a white backing outside the shadow the sheet casts.
// Placed on the source, each edge was still rounded twice and a detected shadow given
// back by a rounded amount, so the two paths differed by a pixel or two and a line of
// backing could stay.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "imagelib/services/allocator.h"
#include "tests/imagelib/exports/crop_export_fixture.h"
#include "tests/imagelib/exports/feeder_page_record.h"
#include "tests/pages/synth/page_families.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/page_output_exports.h"

namespace {

using pelvox::synth::GeneratedPage;

struct FeederCase {
    const char* name;
    int index;  // of the small deskew set: the backing is index % 4
    uint64_t salt = 1;
    bool small = true;
};

class FeederCropPages : public CropExportTest, public ::testing::WithParamInterface<FeederCase> {};

TEST_P(FeederCropPages, SheetComesOutAtItsOwnSize)
{
    const FeederCase& c = GetParam();
    const GeneratedPage page = pelvox::synth::MakePage({pelvox::synth::Family::kDeskew, c.salt, c.index, c.small});
    const std::vector<double> size = TruthNumbers(page, "output"), corners = TruthNumbers(page, "corners");

    NIDATA ni = FeederRecord(page);
    void* out = nullptr;
    int64_t status = 0;
    ASSERT_EQ(0, DeskewCrop(page.pixels.data(), &out, &ni, nullptr, &status)) << status;
    const int w = int(ni.OutImage.ImageWidth), h = int(ni.OutImage.ImageHeight);
    const std::array<double, 4> cover = EdgeCover(static_cast<const uint8_t*>(out), w, h, page.colour ? 3 : 1,
                                                  BackingLevel(int(TruthNumbers(page, "backing").at(0))));
    FreeMemory(out);
    EXPECT_NEAR(size.at(0), double(w), 2.0);
    EXPECT_NEAR(size.at(1), double(h), 2.0);
    // At least half of each edge line is paper: no line of backing along it.
    for (int e = 0; e < 4; ++e) EXPECT_GE(cover[size_t(e)], 0.5) << "edge " << e;
    int cw = 0, ch = 0;
    ContinuousCropSize(page, &cw, &ch);
    EXPECT_EQ(w, cw);
    EXPECT_EQ(h, ch);

    // The reported rectangle: origin (its top left), size and angle; its corners against
    // the sheet's, in the same order.
    ni = FeederRecord(page);
    CropAngleItem item{};
    void* array = &item;
    int64_t capacity = 1;
    ASSERT_EQ(0, DeskewCropOnlyDetectAngle(page.pixels.data(), &array, &ni, &capacity, &status));
    ASSERT_EQ(1, status);
    const std::array<double, 8> q = ItemCorners(item);
    for (int k = 0; k < 4; ++k)
        EXPECT_LE(std::hypot(q[2 * k] - corners.at(2 * k), q[2 * k + 1] - corners.at(2 * k + 1)), 2.0) << "corner " << k;
}

INSTANTIATE_TEST_SUITE_P(Backings, FeederCropPages,
                         ::testing::Values(FeederCase{"black", 0}, FeederCase{"gray", 1},
                                           FeederCase{"white_with_shadow", 2}, FeederCase{"line_pairs", 3},
                                           FeederCase{"gray_skewed_5_degrees", 5}, FeederCase{"black_skewed_10_degrees", 8},
                                           // A line of backing along the left and top, and
                                           // the continuous path a pixel narrower and lower.
                                           FeederCase{"black_dog_eared", 4},
                                           FeederCase{"gray_skewed_11_degrees", 9},
                                           // Line pairs along an upright sheet's sides: 5 px
                                           // of the plate kept (no dark stretch wider than
                                           // a line beside the edge).
                                           FeederCase{"line_pairs_upright", 11},
                                           // The shadow below the sheet runs to the page's
                                           // end: the profile left the image, 15 px kept.
                                           FeederCase{"white_shadow_to_the_page_end", 2, 4},
                                           // An ID-1 card at 300 dpi on the white backing with a
                                           // sensor streak through its shadow: the right border
                                           // stayed on the streak, 32 px of shadow kept.
                                           FeederCase{"card_streak_in_the_shadow", 14, 23, false}),
                         [](const ::testing::TestParamInfo<FeederCase>& i) { return std::string(i.param.name); });

}  // namespace
