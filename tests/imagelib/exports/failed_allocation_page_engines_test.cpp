// The page engines whose steps follow the page's content, in the failed-allocation sweep
// (failed_allocation_sweep.h): book-scan correction on an open book's spread (its
// binding found, the gain map built), the background process on a colour photograph in
// the modes whose steps differ, and gray quality's photo enhancement. On a page of a few
// pixels these engines hand the page back or decide before the steps that allocate most:
// book-scan correction makes 1 library allocation there against 25 on the spread, the
// background process a couple on the system path against over 200 on the photograph.
// Orientation, blank-page and colour detection make about as many on a small page as on
// a real one, and are left to the small pages' table.
//
// The faults it exists for, each of which failed it: a background step that answered
// success after its allocation failed (another page with success), and a block lost on a
// failure path (left after the failed call).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "imagelib/services/result_codes.h"
#include "tests/imagelib/exports/failed_allocation_sweep.h"
#include "tests/pages/synth/page_families.h"
#include "veltro/colour_exports.h"
#include "veltro/form_and_book_exports.h"

namespace {

using pelvox::synth::Family;
using pelvox::synth::GeneratedPage;

// --- pages ----------------------------------------------------------------------------

struct Page {
    std::vector<uint8_t> pixels;  // tight rows
    uint32_t width = 0, lines = 0;
    uint16_t dpi = 0;
};

// A page of the generator's CI set at `bits` (8: its luminance, 24: its colour).
Page Generated(Family family, int index, int bits)
{
    const GeneratedPage g = pelvox::synth::MakePage({family, 1, index, true});
    Page p{{}, uint32_t(g.width), uint32_t(g.height), uint16_t(g.dpi)};
    const size_t n = size_t(g.width) * size_t(g.height);
    p.pixels.resize(n * size_t(bits / 8));
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* c = g.colour ? &g.pixels[i * 3] : &g.pixels[i];
        if (bits == 24) {
            for (int k = 0; k < 3; ++k) p.pixels[i * 3 + size_t(k)] = g.colour ? c[k] : c[0];
        } else {
            p.pixels[i] = g.colour ? uint8_t((77 * c[0] + 150 * c[1] + 29 * c[2] + 128) >> 8) : c[0];
        }
    }
    return p;
}

// A colour page of 3.9 x 2.75 inches at 150 dpi: a photograph on the right (a sky graded
// from blue to white over a textured green field, a red disc), a yellow band, and lines
// of print on the left, on cream paper.
Page PhotoPage(int bits)
{
    constexpr uint32_t kWidth = 585, kLines = 413;
    const auto across = [](double share) { return uint32_t(share * kWidth); };
    const auto down = [](double share) { return uint32_t(share * kLines); };
    const uint32_t photoLeft = across(0.46), photoRight = across(0.96), photoTop = down(0.06), photoBottom = down(0.91);
    const uint32_t horizon = down(0.48), printLeft = across(0.04), printRight = across(0.41);
    Page p{std::vector<uint8_t>(size_t(kWidth) * kLines * size_t(bits / 8)), kWidth, kLines, 150};
    uint32_t state = 2024;
    auto noise = [&] { return int((state = state * 1103515245u + 12345u) >> 27) - 16; };
    for (uint32_t y = 0; y < kLines; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            int rgb[3] = {238, 232, 214};
            const bool photo = x >= photoLeft && x < photoRight && y >= photoTop && y < photoBottom;
            if (photo && y < horizon) {  // the sky
                const double t = double(y - photoTop) / (horizon - photoTop);
                rgb[0] = int(70 + 170 * t), rgb[1] = int(120 + 120 * t), rgb[2] = int(200 + 50 * t);
            } else if (photo) {  // the field
                const int grain = noise() + int(12 * std::sin(x * 1.3) * std::cos(y * 1.1));
                rgb[0] = 60 + grain, rgb[1] = 130 + grain + int(y - horizon) / 3, rgb[2] = 40 + grain / 2;
            }
            const double dx = double(x) - across(0.8), dy = double(y) - down(0.31), r = 0.07 * kWidth;
            if (photo && dx * dx + dy * dy < r * r) rgb[0] = 205, rgb[1] = 40, rgb[2] = 35;
            if (!photo && y >= down(0.75) && y < down(0.84) && x >= printLeft && x < printRight)
                rgb[0] = 250, rgb[1] = 226, rgb[2] = 80;
            // Lines of words, words of 3 to 7 letters.
            const bool print = x >= printLeft && x < printRight && y >= down(0.07) && y < down(0.73) && y % 8 < 3 &&
                               (x / 5) % 8 < 3 + (y / 8) % 5;
            if (print) rgb[0] = rgb[1] = rgb[2] = 35;
            uint8_t* px = &p.pixels[(size_t(y) * kWidth + x) * size_t(bits / 8)];
            if (bits == 24) {
                for (int k = 0; k < 3; ++k) px[k] = uint8_t(std::clamp(rgb[k], 0, 255));
            } else {
                px[0] = uint8_t(std::clamp((77 * rgb[0] + 150 * rgb[1] + 29 * rgb[2] + 128) >> 8, 0, 255));
            }
        }
    return p;
}

// --- the calls ------------------------------------------------------------------------

using RecordSettings = void (*)(NIDATA&);

// An export on its page into *pDes NULL, or into a caller's block of the page's size.
Subject Through(const char* name, PageExport call, int bits, Page (*lay)(int), RecordSettings settings,
                bool callersBlock = false)
{
    return {name, bits, [=]() -> PageCall {
        const Page page = lay(bits);
        return [page, call, bits, settings, callersBlock](bool* callerWritten) {
            std::vector<uint8_t> src = page.pixels;
            NIDATA ni = PageRecord(bits, page.width, page.lines, page.dpi, 1);
            settings(ni);
            const std::vector<uint8_t> given(callersBlock ? src.size() : 0, 0x5A);
            std::vector<uint8_t> block = given;
            void* out = callersBlock ? block.data() : nullptr;
            int64_t status = 0;
            const int64_t msg = Armed([&] { return call(src.data(), &out, &ni, nullptr, &status); });
            *callerWritten = src != page.pixels || (msg != SS_SUCCESS && block != given);
            const int outBits = ni.OutImage.OutMode == kModeGray ? 8 : bits;
            if (callersBlock) return Written(msg, status, ni, block.data(), RowBytes(ni.OutImage.ImageWidth, outBits));
            return Collected(msg, status, ni, out, RowBytes(ni.OutImage.ImageWidth, outBits));
        };
    }};
}

// Two facing pages, the binding's shadow and the lines curving into it.
Page BookSpread(int bits) { return Generated(Family::kBook, 0, bits); }

void NoSettings(NIDATA&) {}

// The paper filled with the background colour; the type of document and how keenly the
// background is taken pick the engine's steps.
template <uint8_t Smooth, uint8_t Sensitivity>
void Background(NIDATA& ni)
{
    ni.OutImage.BackgroundSmooth = Smooth;
    ni.OutImage.Mask.BackgroundSensitivity = Sensitivity;
    ni.OutImage.Gray.BackgroundColor = 255;
    NIColorOutput& colour = ni.OutImage.Color;
    colour.BackgroundColorR = colour.BackgroundColorG = colour.BackgroundColorB = 255;
}

// The photo enhancement of the page's gray.
void PhotoGray(NIDATA& ni)
{
    ni.OutImage.OutMode = kModeGray;
    ni.OutImage.Gray.Mode = 1;
}

std::vector<SweepCase> SweepCases()
{
    std::vector<SweepCase> cases;
    for (int bits : {8, 24}) {
        const Subject book = Through("BookScanCorrection", BookScanCorrection, bits, BookSpread, NoSettings);
        cases.push_back({book, Failing::kLibraryAllocation});
        cases.push_back({book, Failing::kSystem});
    }
    // The background engine takes its blocks on the system path alone. A photograph: the
    // foreground by distance transform, then the paper's colours snapped or, keyed, every
    // background region removed.
    cases.push_back({Through("BackgroundProcessPhoto", BackgroundProcess, 24, PhotoPage, Background<0x20, 3>),
                     Failing::kSystem});
    cases.push_back({Through("BackgroundProcessPhotoIntoCallersBlock", BackgroundProcess, 8, PhotoPage,
                             Background<0x20, 3>, true),
                     Failing::kSystem});
    cases.push_back({Through("BackgroundProcessPhotoRemoveAll", BackgroundProcess, 24, PhotoPage, Background<0xE2, 4>),
                     Failing::kSystem});
    const Subject gray = Through("GrayQualityPhoto", GrayQuality, 8, PhotoPage, PhotoGray, true);
    cases.push_back({gray, Failing::kLibraryAllocation});
    cases.push_back({gray, Failing::kSystem});
    return cases;
}

class FailedAllocationOnContent : public FailedAllocationSweep {};

TEST_P(FailedAllocationOnContent, AnswersOutOfMemoryOrTheSamePage) { SweepCallShapes(); }

INSTANTIATE_TEST_SUITE_P(Pages, FailedAllocationOnContent, ::testing::ValuesIn(SweepCases()), SweepCaseTestName);

}  // namespace
