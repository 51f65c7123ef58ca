// Pages along their whole road, through the SANE entry points with the real driver and
// image library on the emulated scanner, over a covering of the road's dimensions
// (road_cases.h). Every page a job hands out whole is the same side of the same sheet
// scanned alone and sent whole (byte for byte: where the scanner sends JPEG, that side's
// stream is the same, so is its decode), its sheet's lines are the lines the scanner sent,
// scaled and floored, and white padding follows them. A job with a fault ends with the
// fault's status after the pages before it, each whole; every job ends within a bound.
//
// The faults it exists for: on the backend-decoded road, short sheets with a fault on the
// second ended with an I/O error and no pages (the driver's decoder did not pad where the
// JPEG test build's encoder follows); any page of another sheet or side, or cut short or
// padded other than white on its way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/backend/road_cases.h"
#include "tests/backend/road_jobs.h"
#include "tests/driver/pipeline/delivery/bounded_wait.h"
#include "tests/pages/page_render.h"

namespace {

using road::Case;
using road::Difference;
using road::Job;
using road::Page;

constexpr SANE_Byte kWhite8 = 255, kWhite1 = 0;
constexpr uint32_t kJpegRowLines = 16;  // the tallest MCU row, of the scanner's JPEG and the driver's

// Lines `lines` down to the MCU row boundary at or above it.
uint32_t RowStart(uint32_t lines) { return lines / kJpegRowLines * kJpegRowLines; }

// A model that hands the scanner's JPEG to the backend may get a page the driver has
// decoded, changed (scaled, cut back, padded) and encoded again, its padding too.
bool EncodedAgain(const Case& c)
{
    return c.road->backendDecodes;
}

// The first line at or past `from` that is not white padding (within `tolerance` of
// white), or "".
std::string PaddingDifference(const Page& page, uint32_t from, int tolerance)
{
    const SANE_Byte white = page.p.depth == 1 ? kWhite1 : kWhite8;
    for (uint32_t y = from; y < uint32_t(page.p.lines); ++y)
        for (int x = 0; x < page.p.bytes_per_line; ++x)
            if (std::abs(page.Line(y)[x] - white) > tolerance)
                return "line " + std::to_string(y) + " below the sheet's " + std::to_string(from) + " of " +
                       std::to_string(page.p.lines) + ", byte " +
                       std::to_string(x) + ": " + std::to_string(page.Line(y)[x]);
    return "";
}

// Where a page parts from the pattern the scanner scanned, over its first `lines` lines.
std::string PatternDifference(const Page& page, int sheet, int side, uint32_t lines)
{
    const int channels = page.p.format == SANE_FRAME_RGB ? 3 : 1;
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < uint32_t(page.p.pixels_per_line); ++x)
            for (int c = 0; c < channels; ++c) {
                const int got = page.p.depth == 1 ? (page.Line(y)[x / 8] >> (7 - x % 8)) & 1
                                                  : page.Line(y)[x * channels + c];
                const int want = page.p.depth == 1 ? pelvox::pages::PatternBit(road::kSalt, sheet, side, x, y)
                                                   : pelvox::pages::PatternSample(road::kSalt, sheet, side, x, y, c);
                if (got != want)
                    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " + std::to_string(c) +
                           ": " + std::to_string(got) + " for " + std::to_string(want);
            }
    return "";
}

// The cases of one road and source: each is a test of its own, so that they run side by
// side and each within its own time bound.
struct Lane {
    const road::Road* road;
    int source;
};

void PrintTo(const Lane& lane, std::ostream* os)
{
    *os << lane.road->name << ", source " << lane.source;
}

class RoadTable : public RoadJobs, public testing::WithParamInterface<Lane> {
protected:
    // Each sheet's side scanned alone and sent whole, once for every case that needs it.
    const Job& Alone(const Case& c, int side)
    {
        const std::string profile = road::WholeSheetsProfile(c, side);
        const std::string key = profile + c.colour->mode + std::to_string(c.dpi) + c.width->name;
        auto it = alone_.find(key);
        if (it != alone_.end()) return it->second;
        Job job = Scan(profile, c, side ? "ADF Back" : "ADF Front");
        EXPECT_TRUE(job.opened) << "side " << side << " alone";
        EXPECT_EQ(job.end, SANE_STATUS_NO_DOCS) << "side " << side << " alone";
        EXPECT_EQ(job.pages.size(), size_t(road::kSheets)) << "side " << side << " alone";
        CheckAlone(c, side, job);
        return alone_.emplace(key, std::move(job)).first->second;
    }

    // A side alone is its sheet where nothing changes it on the way; a short one is the
    // full one down to its edge (with JPEG, down to the MCU row above the one the edge
    // cuts, which the encoder fills in), then white.
    void CheckAlone(const Case& c, int side, const Job& job)
    {
        const int length = side ? c.shape->rear : c.shape->front;
        // Lineart comes from gray through the image library's threshold, which weighs each
        // pixel's surroundings: its pages are held to the same side alone only.
        const bool lineart = c.colour->bits == 1;
        const bool native = !lineart && !c.road->jpeg && road::ScanResolution(c.dpi) == c.dpi && !c.width->cut;
        Case full = c;
        const road::Shape fullShape{"full", road::kFull, road::kFull, 0};
        full.shape = &fullShape;
        const Job* pFull = length == road::kFull || lineart ? nullptr : &Alone(full, side);
        for (size_t i = 0; i < job.pages.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "sheet " << i + 1 << " side " << side << " alone");
            const Page& page = job.pages[i];
            const uint32_t lines = road::ContentLines(length, c.dpi, page.p.lines);
            // A page encoded again holds the sheet's edge in an MCU row, whose rows below the
            // edge ring with the lines above it; the rows below that are coded white, which
            // decodes within the DC coefficient's quantisation step of white.
            if (EncodedAgain(c)) {
                EXPECT_EQ(PaddingDifference(page, RowStart(lines + kJpegRowLines - 1), lineart ? 0 : 3), "");
            } else {
                EXPECT_EQ(PaddingDifference(page, lines, 0), "");
            }
            if (native) {
                EXPECT_EQ(PatternDifference(page, int(i) + 1, side, lines), "");
            }
            if (!pFull || i >= pFull->pages.size()) continue;
            uint32_t same = lines;
            if (c.road->jpeg) {
                const int scan = road::ScanResolution(c.dpi);
                const uint32_t sent = uint32_t(length) * scan / 300;
                const uint32_t whole = sent / kJpegRowLines * kJpegRowLines;
                same = whole > kJpegRowLines + 2 ? (whole - kJpegRowLines - 2) * c.dpi / scan : 0;
                // Encoded again: the MCU rows up to the last one the changed lines reach.
                if (EncodedAgain(c)) same = RowStart(same) > kJpegRowLines ? RowStart(same) - kJpegRowLines : 0;
            }
            EXPECT_EQ(Difference(page, pFull->pages[i], same), "") << "against the full sheet";
        }
    }

    void Check(const Case& c)
    {
        const int sides = c.source == road::kSimplex ? 1 : 2;
        const Job job = Scan(road::Profile(c), c, sides == 2 ? "ADF Duplex" : "ADF Front");
        EXPECT_TRUE(job.opened);
        const size_t pagesBefore = size_t(road::kSheets - 1) * sides;
        if (!c.fault->kind) {
            EXPECT_EQ(job.end, SANE_STATUS_NO_DOCS);
            EXPECT_EQ(job.pages.size(), size_t(road::kSheets) * sides);
        } else {
            EXPECT_EQ(job.end, SANE_STATUS_JAMMED);
            EXPECT_GE(job.pages.size(), pagesBefore);
            EXPECT_LE(job.pages.size(), pagesBefore + c.fault->side + 1);
        }
        for (size_t i = 0; i < job.pages.size(); ++i) {
            const int sheet = int(i) / sides + 1, side = int(i) % sides;
            SCOPED_TRACE(testing::Message() << "sheet " << sheet << " side " << side);
            const Job& alone = Alone(c, side);
            if (size_t(sheet) > alone.pages.size()) continue;
            const Page& page = job.pages[i];
            EXPECT_EQ(Difference(page, alone.pages[sheet - 1], uint32_t(page.p.lines)), "");
        }
    }

    std::map<std::string, Job> alone_;
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = road::CoveringCases();
    return cases;
}

std::vector<Lane> Lanes()
{
    std::vector<Lane> lanes;
    for (const Case& c : Cases()) {
        bool known = false;
        for (const Lane& l : lanes) known = known || (l.road == c.road && l.source == c.source);
        if (!known) lanes.push_back({c.road, c.source});
    }
    return lanes;
}

TEST_P(RoadTable, EveryPageIsItsSheetSentWhole)
{
    int count = 0;
    for (const Case& c : Cases()) {
        if (c.road != GetParam().road || c.source != GetParam().source) continue;
        ++count;
        long done = 0;
        ASSERT_TRUE(delivery::ReturnsAtAll(
            [this, &c] {
                SCOPED_TRACE(road::Describe(c));
                Check(c);
                return 0L;
            },
            &done))
            << "the job hangs: " << road::Describe(c);
    }
    RecordProperty("cases", count);
}

INSTANTIATE_TEST_SUITE_P(Lanes, RoadTable, testing::ValuesIn(Lanes()), [](const testing::TestParamInfo<Lane>& i) {
    std::string name;
    for (const char* c = i.param.road->name; *c; ++c)
        if (*c != ' ') name += *c;
    return name + (i.param.source == road::kSimplex ? "_simplex" : "_duplex" + std::to_string(i.param.source));
});

}  // namespace
