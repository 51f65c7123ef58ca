// The whole-page crop exports on rendered feeder pages, as an outside caller runs them:
// DeskewCrop's output size against the sheet's, and the rectangle that
// DeskewCropOnlyDetectAngle reports (origin, size, angle) against the sheet's corners:
// how far each edge lies inside (+) or outside (-) the sheet, the corner and angle errors.
// With an answers folder it also writes `angle`, `corners` and DeskewCrop's output `size`
// for score_pages and crop_sizes.py, so the crop can be scored beside the peers of
// bench/pages. DeskewCropCont with GetDeskewCropContImage runs on the same page and must
// hand out the same size. Every page whose output is more than 2 px off the sheet, or
// whose two paths differ, is listed; the figures come by resolution and by backing.
//
//   feeder_crop_pages [--pages N] [--from N] [--salt N] [--small] [--answers DIR] [--verbose] [--log DIR]
//
// --small takes CI's small pages (A6 at 150 dpi) instead of the full ones.
//
// --log writes the library's log of every call into DIR (one page at a time is best).
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/services/library_state.h"
#include "imagelib/services/logger.h"
#include "tests/imagelib/exports/feeder_page_record.h"
#include "tests/pages/synth/page_families.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/page_output_exports.h"

namespace {

using pelvox::synth::GeneratedPage;

constexpr double kRad = 3.14159265358979 / 180;

struct Pt {
    double x, y;
};

// Edge offsets (left, top, right, bottom; + inside the sheet) of the rectangle q in the
// sheet's own frame, and q's corner errors against the sheet's.
struct Offsets {
    double edge[4] = {0, 0, 0, 0};
    double cornerMean = 0, cornerMax = 0;
};

Offsets Compare(const Pt (&truth)[4], const Pt (&q)[4], double sheetAngle)
{
    // Into the frame where the sheet stands upright (the sheet turns clockwise as shown).
    const double c = std::cos(-sheetAngle * kRad), s = std::sin(-sheetAngle * kRad);
    auto up = [&](Pt p) { return Pt{p.x * c - p.y * s, p.x * s + p.y * c}; };
    Pt t[4], a[4];
    for (int k = 0; k < 4; ++k) t[k] = up(truth[k]), a[k] = up(q[k]);
    Offsets o;
    o.edge[0] = (a[0].x + a[3].x - t[0].x - t[3].x) / 2;
    o.edge[1] = (a[0].y + a[1].y - t[0].y - t[1].y) / 2;
    o.edge[2] = (t[1].x + t[2].x - a[1].x - a[2].x) / 2;
    o.edge[3] = (t[2].y + t[3].y - a[2].y - a[3].y) / 2;
    for (int k = 0; k < 4; ++k) {
        const double d = std::hypot(q[k].x - truth[k].x, q[k].y - truth[k].y);
        o.cornerMean += d / 4, o.cornerMax = std::max(o.cornerMax, d);
    }
    return o;
}

struct Tally {
    int pages = 0, sized = 0, within2 = 0, found = 0, contDiffers = 0, backingLine = 0;
    double edge[4] = {0, 0, 0, 0}, cornerSum = 0, cornerMax = 0, angleSum = 0, angleMax = 0, sizeWorst = 0;
};

const char* const kBackingNames[] = {"black", "gray", "white", "pairs"};
}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress shows page by page
    int pages = 64, from = 0;
    uint64_t salt = 23;
    std::string answers;
    bool verbose = false, small = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--pages") && i + 1 < argc) pages = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--salt") && i + 1 < argc) salt = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--answers") && i + 1 < argc) answers = argv[++i];
        else if (!std::strcmp(argv[i], "--from") && i + 1 < argc) from = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--verbose")) verbose = true;
        else if (!std::strcmp(argv[i], "--small")) small = true;
        else if (!std::strcmp(argv[i], "--log") && i + 1 < argc) {
            std::filesystem::create_directories(argv[i + 1]);
            SetDebugPath(argv[++i]);
            SetDebugLevel(kDebugTrace | kDebugLevelMask);
        }
    }
    if (!answers.empty()) std::filesystem::create_directories(answers);
    SetInitializeStatus(1);
    std::map<int, Tally> byDpi;
    std::map<std::string, Tally> byBacking;
    Tally all;
    for (int index = from; index < pages; ++index) {
        const GeneratedPage page = pelvox::synth::MakePage({pelvox::synth::Family::kDeskew, salt, index, small});
        const std::vector<double> corners = TruthNumbers(page, "corners"), output = TruthNumbers(page, "output");
        const double sheetAngle = TruthNumbers(page, "angle").at(0);
        Pt truth[4];
        for (int k = 0; k < 4; ++k) truth[k] = {corners.at(2 * k), corners.at(2 * k + 1)};
        const int backing = int(TruthNumbers(page, "backing").at(0));
        const bool card = TruthNumbers(page, "card").at(0) != 0, dogEar = TruthNumbers(page, "dogear").at(0) >= 0;
        Tally& t = byDpi[page.dpi];
        Tally& b = byBacking[kBackingNames[backing & 3]];
        ++t.pages, ++b.pages, ++all.pages;

        NIDATA ni = FeederRecord(page);
        void* out = nullptr;
        int64_t status = 0;
        const auto started = std::chrono::steady_clock::now();
        const int64_t msg = DeskewCrop(page.pixels.data(), &out, &ni, nullptr, &status);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        int w = -1, h = -1;
        double err = 1e9;
        std::array<double, 4> cover{1, 1, 1, 1};
        if (msg == 0) {
            w = int(ni.OutImage.ImageWidth), h = int(ni.OutImage.ImageHeight);
            cover = EdgeCover(static_cast<const uint8_t*>(out), w, h, page.colour ? 3 : 1, BackingLevel(backing));
            if (*std::min_element(cover.begin(), cover.end()) < 0.5)
                for (Tally* x : {&t, &b, &all}) ++x->backingLine;
            err = std::max(std::fabs(w - output.at(0)), std::fabs(h - output.at(1)));
            for (Tally* x : {&t, &b, &all}) {
                ++x->sized;
                if (err <= 2) ++x->within2;
                x->sizeWorst = std::max(x->sizeWorst, err);
            }
        }
        FreeMemory(out);
        int cw, ch;
        ContinuousCropSize(page, &cw, &ch);
        const bool contDiffers = cw != w || ch != h;
        const bool line = *std::min_element(cover.begin(), cover.end()) < 0.5;
        if (contDiffers)
            for (Tally* x : {&t, &b, &all}) ++x->contDiffers;
        char kind[96];
        std::snprintf(kind, sizeof kind, "%d dpi, backing %s, angle %+.2f, %s%s", page.dpi, kBackingNames[backing & 3],
                      sheetAngle, card ? "card" : "sheet", dogEar ? " dog-eared" : "");

        ni = FeederRecord(page);
        CropAngleItem item{};
        void* array = &item;
        int64_t capacity = 1;
        const int64_t detect = DeskewCropOnlyDetectAngle(page.pixels.data(), &array, &ni, &capacity, &status);
        if (detect != 0 || status != 1) {
            std::printf("%s (%s): output %d x %d (truth %.0f x %.0f), continuous %d x %d, detection %d / %d\n",
                        page.name.c_str(), kind, w, h, output[0], output[1], cw, ch, int(detect), int(status));
            continue;
        }
        const double engine = double(item.Angle) / 128;
        const std::array<double, 8> c = ItemCorners(item);
        const Pt q[4] = {{c[0], c[1]}, {c[2], c[3]}, {c[4], c[5]}, {c[6], c[7]}};
        const Offsets off = Compare(truth, q, sheetAngle);
        const double angleErr = std::fabs(-engine - sheetAngle);
        for (Tally* x : {&t, &b, &all}) {
            ++x->found;
            for (int e = 0; e < 4; ++e) x->edge[e] += off.edge[e];
            x->cornerSum += off.cornerMean, x->cornerMax = std::max(x->cornerMax, off.cornerMax);
            x->angleSum += angleErr, x->angleMax = std::max(x->angleMax, angleErr);
        }
        if (verbose || err > 2 || contDiffers || line)
            std::printf("%s%s (%s): output %d x %d (truth %.0f x %.0f), continuous %d x %d; paper on the output's "
                        "edges %.2f %.2f %.2f %.2f; edges %+.1f %+.1f %+.1f %+.1f; corner %.1f / %.1f; angle %.3f\n",
                        err > 2 || contDiffers || line ? "OFF " : "", page.name.c_str(), kind, w, h, output[0],
                        output[1], cw, ch, cover[0], cover[1], cover[2], cover[3], off.edge[0], off.edge[1],
                        off.edge[2], off.edge[3], off.cornerMean, off.cornerMax, angleErr);
        if (!answers.empty()) {
            std::ofstream f(answers + "/" + page.name + ".answer");
            f << "angle " << -engine << "\ncorners";
            for (const Pt& p : q) f << ' ' << p.x << ' ' << p.y;
            f << "\n";
            if (msg == 0) f << "size " << w << ' ' << h << "\n";
            f << "time_ms " << ms << "\n";
        }
    }
    auto row = [](const char* what, const Tally& t) {
        const double n = std::max(1, t.found);
        std::printf("%-6s pages %2d  size within 2 px %2d of %2d (worst %.0f)  edges l/t/r/b %+.1f %+.1f %+.1f %+.1f  "
                    "corners mean %.2f max %.1f  angle mean %.3f max %.3f  (%d found, continuous differs %d, backing line %d)\n",
                    what, t.pages, t.within2, t.sized, t.sizeWorst, t.edge[0] / n, t.edge[1] / n, t.edge[2] / n,
                    t.edge[3] / n, t.cornerSum / n, t.cornerMax, t.angleSum / n, t.angleMax, t.found, t.contDiffers,
                    t.backingLine);
    };
    for (const auto& [dpi, t] : byDpi) row(std::to_string(dpi).c_str(), t);
    for (const char* name : kBackingNames)
        if (byBacking.count(name)) row(name, byBacking[name]);
    row("all", all);
    return 0;
}
