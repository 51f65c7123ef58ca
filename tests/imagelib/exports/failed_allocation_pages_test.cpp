// The crop engine, the continuous-form cutter and form-line removal in the failed-
// allocation sweep (failed_allocation_sweep.h), over the engines' own work buffers and
// over the library allocator. The crop subjects take a sheet of 2.8 x 3.8 inches at 100
// dpi on a canvas of 350 x 460: its calls make the allocations of an A4 sheet at 100 dpi
// (827 x 1169), the same sites in the same order, in a sixth of the pixels; a sheet of
// 2 x 2.8 inches takes other steps, and at a few pixels most engines give up before the
// steps that fell back. Form-line removal has an A4 form.
//
// The faults it exists for, each of which failed it: a work buffer of the crop engine
// that failed fell back in silence, so Merge2Side answered success with 1646 x 1169 for
// 1521 x 1038 and the carrier-sheet crop with 782 x 1051 for 761 x 1038; the form cutter
// took a default position when a profile failed and handed out other pages; form-line
// removal counted its band runs before their blocks existed (a null read under the
// sanitizer); and the flatbed crop handed out a document its edge clean-up, short of
// memory, left uncleaned.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "imagelib/cropdeskew/cdc_random.h"
#include "imagelib/services/allocator.h"
#include "tests/imagelib/exports/failed_allocation_sweep.h"
#include "tests/pages/synth/fan_fold_stream.h"
#include "veltro/cleanup_exports.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/form_and_book_exports.h"
#include "veltro/merge_two_sides_export.h"
#include "veltro/page_output_exports.h"

namespace {

constexpr int kDpi = 100;
constexpr int kSheetWidth = 350, kSheetLines = 460;
constexpr int kA4Width = 827, kA4Lines = 1169;

// --- pages ----------------------------------------------------------------------------

// A sheet of 2.8 x 3.8 inches turned by `degrees` on a dark backing, with lines of print
// and a dark rim of `rim` pixels along its edges (as a copy's edge scans); `bytes` equal
// bytes a pixel (1 or 3).
std::vector<uint8_t> TurnedSheet(double degrees, int bytes, int rim = 0)
{
    std::vector<uint8_t> page(size_t(kSheetWidth) * kSheetLines * size_t(bytes), 28);
    const double a = degrees * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
    const double cx = kSheetWidth / 2.0, cy = kSheetLines / 2.0, hw = 1.4 * kDpi, hh = 1.9 * kDpi;
    for (int y = 0; y < kSheetLines; ++y)
        for (int x = 0; x < kSheetWidth; ++x) {
            const double dx = x - cx, dy = y - cy;
            const double u = dx * c + dy * s, v = -dx * s + dy * c;
            if (std::fabs(u) > hw || std::fabs(v) > hh) continue;
            // Lines of words: 12 lines an inch, words of 4 to 9 letters.
            const int row = int(v + hh), column = int(u + hw);
            const bool print = std::fabs(u) < hw - 60 && std::fabs(v) < hh - 70 && row % 8 < 3 &&
                               (column / 7) % 9 < 4 + (row / 8) % 5;
            const bool edge = std::fabs(u) > hw - rim || std::fabs(v) > hh - rim;
            std::memset(&page[(size_t(y) * kSheetWidth + size_t(x)) * size_t(bytes)], edge ? 70 : print ? 40 : 228,
                        size_t(bytes));
        }
    return page;
}

// A 1-bit form: a table of ruled lines and text-like strokes between them.
std::vector<uint8_t> RuledA4Form(uint32_t bytesPerLine)
{
    std::vector<uint8_t> page(size_t(bytesPerLine) * kA4Lines, 0);
    auto ink = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) page[size_t(y) * bytesPerLine + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    };
    for (int y = 150; y <= 1050; y += 60) ink(80, y, 747, y + 1);  // rows
    for (int x : {80, 300, 520, 746}) ink(x, 150, x + 1, 1051);     // columns
    for (int y = 170; y < 1050; y += 60)
        for (int x = 95; x < 730; x += 23)
            if (x % 220 > 20) ink(x, y, x + 2 + (x / 23) % 5, y + 22);
    return page;
}

// --- the calls ------------------------------------------------------------------------

NIDATA SheetRecord(int bits, uint8_t scanType) { return PageRecord(bits, kSheetWidth, kSheetLines, kDpi, scanType); }
NIDATA A4Record(int bits, uint8_t scanType) { return PageRecord(bits, kA4Width, kA4Lines, kDpi, scanType); }

// A turned sheet through an export that cuts it out of its backing, fed (scan type 1)
// or on the flatbed (0). The noise of a repainted rim starts from one seed each call.
Subject SheetThrough(const char* name, PageExport call, int bits, uint8_t autoCrop, uint8_t rotate,
                     uint8_t scanType = 1, uint8_t edgeSteps = 0)
{
    return {name, bits, [=]() -> PageCall {
        const std::vector<uint8_t> page = TurnedSheet(1.5, bits / 8, edgeSteps ? 4 : 0);
        return [=](bool* callerWritten) {
            std::vector<uint8_t> src = page;
            NIDATA ni = SheetRecord(bits, scanType);
            ni.OutImage.AutoCrop = autoCrop;
            ni.OutImage.Rotate = rotate;
            ni.OutImage.EdgeCleanup = edgeSteps;
            if (edgeSteps) ni.OutImage.Edge = {4, 4, 4, 4};
            if (scanType == 0) ni.InImage.BackgroundColor = 0;  // the black lid
            void* out = nullptr;
            int64_t status = 0;
            cdcSrand(7);
            const int64_t msg = Armed([&] { return call(src.data(), &out, &ni, nullptr, &status); });
            *callerWritten = src != page;
            return Collected(msg, status, ni, out, RowBytes(ni.OutImage.ImageWidth, bits));
        };
    }};
}

// Cropped and deskewed: by the plain engine, or through the carrier-sheet layer.
Subject WholePageCrop(int bits, bool plain)
{
    return SheetThrough(plain ? "DeskewCrop" : "DeskewCropCarrierLayer", DeskewCrop, bits, plain ? 0x11 : 0x01, 1);
}

Subject BackgroundSwitched(int bits) { return SheetThrough("SwitchBackground", SwitchBackground, bits, 0x11, 0); }
// On the flatbed, cut out with its dark rim repainted by the edge clean-up: the document
// uncleaned is another.
Subject FlatbedSheetCleaned(int bits)
{
    return SheetThrough("DeskewCropFlatbedCleaned", DeskewCrop, bits, 0x80, 1, 0, 0x02);
}

// Both sides of a sheet, each cropped, side by side.
Subject MergedSides(int bits)
{
    return {"Merge2Side", bits, [bits]() -> PageCall {
        const std::vector<uint8_t> front = TurnedSheet(1.5, bits / 8), rear = TurnedSheet(-1.0, bits / 8);
        return [front, rear, bits](bool* callerWritten) {
            std::vector<uint8_t> src = front, src2 = rear;
            NIDATA ni = SheetRecord(bits, 2);
            ni.OutImage.Merge2Side = 0x01;
            ni.OutImage.AutoCrop = 0x01;
            ni.OutImage.Rotate = 1;
            void* out = nullptr;
            int64_t status = 0;
            const int64_t msg = Armed([&] { return Merge2Side(src.data(), &out, &ni, src2.data(), &status); });
            *callerWritten = src != front || src2 != rear;
            return Collected(msg, status, ni, out, RowBytes(ni.OutImage.ImageWidth, bits));
        };
    }};
}

// A fan-fold form of two 5.5-inch pages, 8.27 inches wide, as one finished strip: the
// cutter hands out its first page.
Subject FormCut(int bits)
{
    return {"ContFormPaper", bits, [bits]() -> PageCall {
        pelvox::synth::FanFoldRequest request;
        request.widthInches = 8.27;
        request.pageInches = 5.5;
        request.pages = 2;
        request.dpi = kDpi;
        const pelvox::synth::FanFoldStream stream = pelvox::synth::MakeFanFoldStream(request);
        const size_t pixelBytes = size_t(bits / 8);
        std::vector<uint8_t> page(stream.gray.size() * pixelBytes);
        for (size_t i = 0; i < stream.gray.size(); ++i) std::memset(&page[i * pixelBytes], stream.gray[i], pixelBytes);
        const uint32_t width = uint32_t(stream.width), lines = uint32_t(stream.height);
        return [page, bits, width, lines](bool* callerWritten) {
            std::vector<uint8_t> src = page;
            NIDATA ni = A4Record(bits, 1);
            ni.InImage.Pixel = width;
            ni.InImage.Line = lines;
            ni.InImage.BytesPerLine = uint32_t(RowBytes(width, bits));
            ni.OutImage.AutoCrop = 1;
            void* out = nullptr;
            int64_t doGet = 0, status = 0;
            const int64_t msg =
                Armed([&] { return ContFormPaper(src.data(), &out, &ni, &doGet, &status, 1, 5.5f, 11, 0, 0); });
            *callerWritten = src != page;
            const Answer a = Collected(msg, status, ni, doGet ? out : (FreeMemory(out), nullptr),
                                       RowBytes(ni.OutImage.ImageWidth, bits));
            // The side's rest is dropped; the reset clears the record's output size too.
            ContFormPaper(nullptr, nullptr, &ni, nullptr, nullptr, 0, 0, 0, 0, 0);
            return a;
        };
    }};
}

// Horizontal rules (line type 1) removed from a 1-bit form.
Subject FormLinesGone()
{
    return {"FormLinesRemoval", 1, []() -> PageCall {
        const NIDATA base = A4Record(1, 1);
        const std::vector<uint8_t> page = RuledA4Form(base.InImage.BytesPerLine);
        return [page, base](bool* callerWritten) {
            std::vector<uint8_t> src = page;
            NIDATA ni = base;
            ni.OutImage.FormLineRemoval.byteLineTypeBeRemoved = 1;
            ni.OutImage.FormLineRemoval.sLinePixelLengthIn300Dpi = 20;
            void* out = nullptr;
            int64_t status = 0;
            const int64_t msg = Armed([&] { return FormLinesRemoval(src.data(), &out, &ni, nullptr, &status); });
            *callerWritten = src != page;
            return Collected(msg, status, ni, out, ni.InImage.BytesPerLine);
        };
    }};
}

std::vector<Subject> Subjects()
{
    std::vector<Subject> s;
    for (int bits : {8, 24}) {
        s.push_back(WholePageCrop(bits, true));
        s.push_back(WholePageCrop(bits, false));
        s.push_back(BackgroundSwitched(bits));
        s.push_back(FlatbedSheetCleaned(bits));
        s.push_back(MergedSides(bits));
        s.push_back(FormCut(bits));
    }
    s.push_back(FormLinesGone());
    return s;
}

// --- the sweeps -----------------------------------------------------------------------

std::vector<SweepCase> SweepCases()
{
    std::vector<SweepCase> cases;
    for (const Subject& s : Subjects()) {
        // Form-line removal takes every block from the library allocator. Two sides in
        // colour take the engine's colour steps of the single pages twice over, for minutes.
        const bool colourSides = s.bits == 24 && std::string(s.name) == "Merge2Side";
        if (s.bits != 1 && !colourSides) cases.push_back({s, Failing::kWorkBuffer});
        cases.push_back({s, Failing::kLibraryAllocation});
    }
    return cases;
}

class FailedAllocation : public FailedAllocationSweep {};

TEST_P(FailedAllocation, AnswersOutOfMemoryOrTheSamePage) { SweepCallShapes(); }

INSTANTIATE_TEST_SUITE_P(Pages, FailedAllocation, ::testing::ValuesIn(SweepCases()), SweepCaseTestName);

}  // namespace
