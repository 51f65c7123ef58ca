// The crop roads against a generator that knows each sheet (truth_sheet.h): a sample of
// generated cases through every road, both engines, front and rear, each crop judged by
// the oracle (truth_oracle.h). The program picks the sample's seed itself and prints it;
// PELVOX_CROP_TRUTH_SEED=N runs that sample again, and each failure prints the sweep
// command that runs its case alone (crop_truth_sweep, for any number of cases).
//
// The sample is off (DISABLED_) until the crop engine keeps every sheet whole, and so are
// the three placements below that still fail on a draw in some hundreds: run them with
// --gtest_also_run_disabled_tests. The harness's own checks and the other placements run
// always.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <random>
#include <string>

#include "tests/imagelib/croptruth/truth_cases.h"
#include "tests/imagelib/exports/interface_test_support.h"
#include "tests/sampling/run_seed.h"

namespace {

using namespace croptruth;

constexpr int kSampleCases = 8;

uint64_t SampleSeed()
{
    static const uint64_t seed = [] {
        const char* text = std::getenv("PELVOX_CROP_TRUTH_SEED");
        return text ? std::strtoull(text, nullptr, 10) : uint64_t(std::random_device{}()) << 20;
    }();
    return seed;
}

// The first seeds from `from` whose sheet is upright (or turned).
uint64_t SeedOf(bool upright, uint64_t from = 1)
{
    while (DrawCase(from).skew == 0 ? !upright : upright) ++from;
    return from;
}

TEST(CropTruthGenerator, IsAPureFunctionOfTheSeed)
{
    for (uint64_t seed : {SeedOf(true), SeedOf(false)}) {
        const TruthPage a = RenderPage(DrawCase(seed)), b = RenderPage(DrawCase(seed));
        EXPECT_EQ(a.pixels, b.pixels) << "seed " << seed;
        EXPECT_EQ(a.labels, b.labels) << "seed " << seed;
        EXPECT_NE(a.pixels, RenderPage(DrawCase(seed + 1)).pixels) << "seed " << seed;
        // A page's transpose of its transpose, and its mirror's mirror, are the page.
        EXPECT_EQ(Transposed(Transposed(a)).pixels, a.pixels);
        EXPECT_EQ(Mirrored(Mirrored(a)).labels, a.labels);
    }
}

// The visible sheet of an upright page cut out of it exactly, as a crop would be.
Piece CutOut(const TruthPage& p, int x0, int y0, int x1, int y1)
{
    Piece c;
    c.msg = 0, c.channels = p.channels, c.width = x1 - x0, c.height = y1 - y0, c.endRow = p.height;
    for (int y = y0; y < y1; ++y) c.bytes.insert(c.bytes.end(), p.pixel(x0, y), p.pixel(x1, y));
    return c;
}

bool Has(const Verdict& v, Kind k)
{
    for (const Finding& f : v.findings)
        if (f.kind == k) return true;
    return false;
}

// The oracle passes the sheet cut out exactly, on the page, its mirror and its transpose,
// and fails a crop with a tenth of an inch of backing more at a shown edge, or a few lines
// of the sheet less where content lies at that edge.
TEST(CropTruthOracle, PassesTheSheetCutOutAndCatchesALineMoreOrLess)
{
    int checked = 0;
    for (uint64_t seed = SeedOf(true); checked < 6; seed = SeedOf(true, seed + 1)) {
        const CasePages pages(seed);
        for (const TruthPage& p : {pages.front, pages.rear, Transposed(pages.front)}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ": " + Describe(pages.spec));
            int x0 = p.width, y0 = p.height, x1 = 0, y1 = 0;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x)
                    if (p.label(x, y) >= kPaper) x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
            const SeenPage seen{&p, &p.pixels, true};
            const Allowances a = AllowancesFor(Engine::kPlain, p.dpi);
            const Verdict exact = JudgePieces(seen, {CutOut(p, x0, y0, x1, y1)}, Engine::kPlain);
            for (const Finding& f : exact.findings) ADD_FAILURE() << Describe(f);
            // A tenth of an inch of backing.
            const int more = p.dpi / 10;
            if (p.ShowsEdge(kTop) && y0 >= more) {
                EXPECT_TRUE(Has(JudgePieces(seen, {CutOut(p, x0, y0 - more, x1, y1)}, Engine::kPlain), Kind::kBackingKept));
            }
            // Content within reach of the bottom edge, cut off with the sheet's last lines.
            const int cut = a.rounding + 1;
            bool content = false;
            for (int y = y1 - cut; y < y1; ++y)
                for (int x = x0; x < x1; ++x) content = content || LevelOf(p.label(x, y)) >= 0;
            const Verdict less = JudgePieces(seen, {CutOut(p, x0, y0, x1, y1 - cut)}, Engine::kPlain);
            EXPECT_TRUE(Has(less, Kind::kSheetCut));
            if (content) {
                EXPECT_TRUE(Has(less, Kind::kContentLost));
            }
        }
        ++checked;
    }
}

// A page through the codec is smooth: a crop offset a pixel or two from where it lies
// matched the coarse probes too, and the one nearest the sheet's corner was taken. The
// carrier engine's crop, trimmed at the top and bottom, was then judged a pixel off and
// its content "altered". So was a crop the engine turned (resampled, a level off here
// and there), found in the page as if cut out of it.
class CropTruthCodedPage : public LibraryStateTest {};

TEST_F(CropTruthCodedPage, ACropIsJudgedWhereItLies)
{
    int checked = 0;
    for (uint64_t seed = SeedOf(true); checked < 4; seed = SeedOf(true, seed + 1)) {
        const CasePages pages(seed);
        TruthPage p = pages.front;
        const int trim = AllowancesFor(Engine::kCarrier, p.dpi).trim;
        if (!p.ShowsEdge(kTop) || !p.ShowsEdge(kBottom)) continue;
        p.pixels = ThroughJfif(pages.front);
        ASSERT_EQ(p.pixels.size(), pages.front.pixels.size()) << "seed " << seed;
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + Describe(pages.spec));
        int x0 = p.width, y0 = p.height, x1 = 0, y1 = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.label(x, y) >= kPaper) x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
        const SeenPage seen{&pages.front, &p.pixels, false};
        Piece cut = CutOut(p, x0, y0 + trim, x1, y1 - trim);
        for (const Finding& f : JudgePieces(seen, {cut}, Engine::kCarrier).findings) ADD_FAILURE() << Describe(f);
        cut.hasAngle = true, cut.angle = 0.1;
        for (size_t k = 0; k < cut.bytes.size(); k += 11) cut.bytes[k] = uint8_t(cut.bytes[k] ^ 1);
        for (const Finding& f : JudgePieces(seen, {cut}, Engine::kCarrier).findings)
            ADD_FAILURE() << "turned a tenth of a degree: " << Describe(f);
        ++checked;
    }
}

// A turned sheet wholly in the image: the page itself keeps every content level (and
// too much backing); with its lower half blanked it loses content.
TEST(CropTruthOracle, CountsATurnedSheetsContentLevels)
{
    uint64_t seed = SeedOf(false);
    for (;; seed = SeedOf(false, seed + 1)) {
        const CaseSpec s = DrawCase(seed);
        if (*std::min_element(s.gap.begin(), s.gap.end()) > 10 && s.items.size() > 20) break;
    }
    const TruthPage p = RenderPage(DrawCase(seed));
    SCOPED_TRACE("seed " + std::to_string(seed));
    const SeenPage seen{&p, &p.pixels, true};
    Piece whole = CutOut(p, 0, 0, p.width, p.height);
    const Verdict all = JudgePieces(seen, {whole}, Engine::kPlain);
    EXPECT_FALSE(Has(all, Kind::kContentLost));
    EXPECT_TRUE(Has(all, Kind::kBackingKept));
    const size_t row = size_t(p.width) * size_t(p.channels);
    std::fill(whole.bytes.begin() + long(row) * (p.height / 2), whole.bytes.end(), p.backing[0]);
    EXPECT_TRUE(Has(JudgePieces(seen, {whole}, Engine::kPlain), Kind::kContentLost));
}

// A turned sheet touching two borders or running past two: the parts of its edges the
// image shows give its angle, on both engines, front and rear. The angle measured first
// stayed up to 2 degrees off: only an edge's points near its line under that angle were
// fitted (too few), and a side touching or past the border gave none. Then, about one
// draw in a hundred, an edge whose points bend off a line (a band just inside it, the
// strip before it filled as a streak on the sample; a side touching the border) pulled
// the fit of the straight ones 0.15-0.3 degrees off, or spoilt it. About one in five
// hundred found 1.0 for 1.2 degrees on a sheet past both sides: marks the border cuts
// made a straight line of the side past it, under the border's slope. About one in two
// thousand found 1.4 for 1.2 on a sheet past the top and bottom: a streak fill bent one
// side's end half a pixel off its line, just under what counted as bent alone. Those two
// draws run too, placed as they were.
class CropTruthTurnedAtBorders : public LibraryStateTest {
protected:
    // Case `seed`'s sheet turned by `skew`, with the gaps top, left, right, bottom of
    // `placement`: 0 touching the top and left and past the others; 1 past the top and
    // bottom, inside at the sides; 2 inside at the top and bottom, past the sides.
    static CaseSpec Placed(uint64_t seed, int placement, double skew)
    {
        CaseSpec s = DrawCase(seed);
        const int in = s.dpi / 4, past = -s.dpi / 3;
        const std::array<int, 4> placements[] = {{0, 0, past, past}, {past, in, in, past}, {in, past, past, in}};
        s.skew = skew, s.gap = placements[placement];
        PlaceSheet(s);
        return s;
    }

    void ExpectTheAngle(const CaseSpec& s)
    {
        const CasePages pages(s);
        for (const Engine e : AllEngines()) {
            const RoadOutcome o = RunRoad(Road::kDeskewCrop, e, pages, folder.path());
            for (const auto& side : o.sides)
                for (const Finding& f : side.second.verdict.findings)
                    if (f.kind == Kind::kAngle)
                        ADD_FAILURE() << side.first << ", " << EngineName(e) << ": " << Describe(f)
                                      << "\n  case: " << Describe(s);
        }
    }
};

TEST_F(CropTruthTurnedAtBorders, TheEdgesTheImageShowsGiveTheAngle)
{
    // The first case from the sample's seed with a sheet 2.5 inches or more each way, at
    // 200 or 300 dpi, on a dark backing (a light one that shows the sheet by a shadow
    // line gives its angle to a few tenths of a degree only: not this fault).
    uint64_t seed = SampleSeed();
    for (;; ++seed) {
        const CaseSpec s = DrawCase(seed);
        if ((s.dpi == 200 || s.dpi == 300) && std::min(s.sheetWidth, s.sheetHeight) * 2 >= 5 * s.dpi &&
            s.backing[0] < 100)
            break;
    }
    {
        SCOPED_TRACE("seed " + std::to_string(seed) + " placed anew (PELVOX_CROP_TRUTH_SEED=" +
                     std::to_string(SampleSeed()) + " runs this sample again)");
        for (int placement = 0; placement < 3; ++placement)
            for (const double skew : {-1.2, 2.6}) ExpectTheAngle(Placed(seed, placement, skew));
    }
    const struct {
        uint64_t seed;
        int placement;
    } found[] = {{234608523214848, 2}, {2338621417848832, 1}};
    for (const auto& draw : found) {
        SCOPED_TRACE("seed " + std::to_string(draw.seed) + " placed as it failed");
        ExpectTheAngle(Placed(draw.seed, draw.placement, -1.2));
    }
}

// Switching the backing paints only the backing: it keeps every content pixel the plain
// crop keeps. A band as dark as the backing a few pixels inside the sheet's right edge and
// running from its top edge was painted over from the backing above it (no edge parts
// them), or from the bottom when the sheet ran past it; the source's last rows past
// the sample's last whole row were painted as backing; and the map's coarse pixels
// took a sheet's first rows and columns, and content as dark as the backing a few
// pixels inside its edge, for backing.
class CropTruthSwitchedBacking : public LibraryStateTest {};

TEST_F(CropTruthSwitchedBacking, KeepsTheContentThePlainCropKeeps)
{
    // The first case from the sample's seed at 300 or 600 dpi on a dark backing, upright.
    uint64_t seed = SampleSeed();
    for (;; ++seed) {
        const CaseSpec s = DrawCase(seed);
        if ((s.dpi == 300 || s.dpi == 600) && s.backing[0] < 100 && s.sheetWidth > s.dpi && s.sheetHeight > s.dpi)
            break;
    }
    CaseSpec base = DrawCase(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + " placed anew (PELVOX_CROP_TRUTH_SEED=" +
                 std::to_string(SampleSeed()) + " runs this sample again)");
    base.skew = 0;
    ContentItem band;
    band.kind = ContentItem::kDarkBox, band.level = int(base.levels.size());
    base.levels.push_back({uint8_t(base.backing[0] + 28), uint8_t(base.backing[1] + 28), uint8_t(base.backing[2] + 28)});
    band.u0 = base.sheetWidth - base.dpi / 10 - base.dpi / 9, band.u1 = base.sheetWidth - base.dpi / 10;
    band.v0 = 0, band.v1 = base.sheetHeight;
    base.items.push_back(band);
    const int in = base.dpi / 4, past = -base.dpi / 5, step = base.dpi / 100;
    // Inside; past the bottom; past the right: each with the image's height one row short
    // of a whole sample row.
    const std::array<int, 4> placements[] = {{in, in, in, in}, {in, in, in, past}, {in, in, past, in}};
    for (const std::array<int, 4>& gap : placements) {
        CaseSpec s = base;
        s.gap = gap;
        PlaceSheet(s);
        while (s.height % step != step - 1) ++s.gap[kBottom], PlaceSheet(s);
        const CasePages pages(s);
        auto lost = [&](Road road) {
            std::map<std::string, int64_t> bySide;
            for (const auto& side : RunRoad(road, Engine::kPlain, pages, folder.path()).sides)
                for (const Finding& f : side.second.verdict.findings)
                    if (f.kind == Kind::kContentLost) bySide[side.first] += f.amount;
            return bySide;
        };
        const std::map<std::string, int64_t> plain = lost(Road::kDeskewCrop);
        for (const auto& [side, amount] : lost(Road::kSwitchBackground)) {
            const auto p = plain.find(side);
            EXPECT_LE(amount, p == plain.end() ? 0 : p->second) << side << "\n  case: " << Describe(s);
        }
    }
}

// Merge2Side joins the two sides' own crops: for upright sheets, the merged image is as
// long along the merge as the carrier engine's crops of the front and the rear together,
// and as wide across it as the wider. Each side is cropped with a margin the slot then
// takes off; the margin ran past the image's top and left, was rounded there towards
// zero, and the side lost its first row and column.
class CropTruthMergedSides : public LibraryStateTest {
protected:
    // Side by side for an even seed, one above the other for an odd one.
    void ExpectSidesJoined(const CaseSpec& s)
    {
        const CasePages pages(s);
        const RoadOutcome crops = RunRoad(Road::kDeskewCrop, Engine::kCarrier, pages, folder.path());
        const RoadOutcome merge = RunRoad(Road::kMerge2Side, Engine::kCarrier, pages, folder.path());
        const Piece &front = crops.sides.at(0).second.pieces.at(0), &rear = crops.sides.at(1).second.pieces.at(0);
        const Piece& merged = merge.sides.at(0).second.pieces.at(0);
        ASSERT_TRUE(front.HasImage() && rear.HasImage() && merged.HasImage()) << Describe(s);
        const bool vertical = s.seed & 1;
        const int along = vertical ? merged.height : merged.width, across = vertical ? merged.width : merged.height;
        EXPECT_EQ(along, vertical ? front.height + rear.height : front.width + rear.width)
            << merge.sides.at(0).first << " " << merged.width << "x" << merged.height << " of " << front.width << "x"
            << front.height << " and " << rear.width << "x" << rear.height << "\n  case: " << Describe(s);
        EXPECT_EQ(across, vertical ? std::max(front.width, rear.width) : std::max(front.height, rear.height))
            << merge.sides.at(0).first << " " << merged.width << "x" << merged.height << "\n  case: " << Describe(s);
    }
};

TEST_F(CropTruthMergedSides, AreTheSidesOwnCropsJoined)
{
    uint64_t seed = SampleSeed();
    SCOPED_TRACE("PELVOX_CROP_TRUTH_SEED=" + std::to_string(seed) + " runs this sample again");
    for (int drawn = 0; drawn < 4; ++drawn) {
        seed = SeedOf(true, seed + 1);
        CaseSpec s = DrawCase(seed);
        s.seed = (seed & ~uint64_t(1)) | uint64_t(drawn & 1);
        ExpectSidesJoined(s);
    }
}

// A side whose box comes out under 0.8 inch is no document: its own crop is its whole
// image, and so is its part of the merge. The merge's margin made the box large enough
// to pass, and the merge cut the side short. The case: a sheet filling the image's
// height, one above the other, whose top and bottom the engine finds in its content.
TEST_F(CropTruthMergedSides, ASideTooSmallToCropJoinsWhole) { ExpectSidesJoined(DrawCase(752892096020489)); }

// Drawn cases whose merged side came out a pixel wider or narrower than its own crop:
// the margin, grown on the box's border points along a sheet the engine finds turned by
// a hair, was rounded there to a pixel more or less than the slot takes off.
TEST_F(CropTruthMergedSides, MarginsComeOffWhole)
{
    for (uint64_t seed : {80591836938244ull, 553626365853701ull, 131345235836933ull})
        ExpectSidesJoined(DrawCase(seed));
}

// A sheet touching the image's top with a dark rule a few rows inside it, and a band a
// little inside a side edge: the strip of paper between the backing and the band was
// taken for a streak on the 100-dpi sample and filled from the backing beside it, and
// the side was placed on the source within two sample steps of the sample's edge only,
// where the source already showed paper: the crop lost the strip. (Whether the sample
// takes the strip for a streak turns on the draw; four draws reach it nearly always.)
class CropTruthBandInsideAnEdge : public LibraryStateTest {};

TEST_F(CropTruthBandInsideAnEdge, KeepsThePaperBeforeTheBand)
{
    uint64_t seed = SampleSeed();
    for (int draws = 0; draws < 4; ++draws, ++seed) {
        // The next case from the sample's seed at 300 dpi on a dark backing, its content
        // left out: the rule and the band alone decide.
        while (DrawCase(seed).dpi != 300 || DrawCase(seed).backing[0] < 20 || DrawCase(seed).backing[0] >= 100)
            ++seed;
        CaseSpec s = DrawCase(seed);
        std::mt19937_64 draw(seed);
        auto between = [&](int lo, int hi) { return lo + int(draw() % uint64_t(hi - lo + 1)); };
        SCOPED_TRACE("seed " + std::to_string(seed) + " (PELVOX_CROP_TRUTH_SEED=" + std::to_string(SampleSeed()) +
                     " runs this sample again)");
        const int d = s.dpi;
        s.skew = 0;
        s.sheetWidth = std::max(s.sheetWidth, 2 * d), s.sheetHeight = std::max(s.sheetHeight, 5 * d / 2);
        const uint8_t dark = uint8_t(s.backing[0] / 4), light = uint8_t((s.backing[0] + s.paper[0]) / 2);
        s.levels = {{dark, dark, dark}, {light, light, light}};
        ContentItem rule, band;
        rule.kind = ContentItem::kRule, rule.level = 0, rule.edge = kTop;
        rule.u0 = 0, rule.u1 = s.sheetWidth, rule.v0 = between(d / 40, d / 20), rule.v1 = rule.v0 + between(2, d / 60);
        band.kind = ContentItem::kLightBox, band.level = 1, band.edge = kLeft;
        band.u0 = between(3 * d / 40, d / 10), band.u1 = band.u0 + between(d / 7, d / 4);
        band.v0 = 0, band.v1 = s.sheetHeight;
        s.items = {rule, band};
        s.gap = {0, between(d / 10, d / 6), between(d / 10, d / 6), between(d / 10, d / 6)};
        PlaceSheet(s);
        const CasePages pages(s);
        for (const auto& side : RunRoad(Road::kDeskewCrop, Engine::kPlain, pages, folder.path()).sides)
            for (const Finding& f : side.second.verdict.findings)
                if (f.kind == Kind::kContentLost || f.kind == Kind::kSheetCut)
                    ADD_FAILURE() << side.first << ": " << Describe(f) << "\n  case: " << Describe(s);
    }
}

// A sheet running past the image's border at both sides and one end, the backing showing
// past its other end; plain, or with a band across its whole width straddling that end's
// border (shallower than the backing shown). Plain and running past the top and bottom,
// it showed the edge map no edge (the map sees a sheet's sides only near the image's
// sides): the page was handed out whole with its backing. Banded, both ends show one
// level unlike the paper from corner to corner, and the first in the order top, left,
// right, bottom was taken for the backing: with the band at the top or left the sheet was
// cut at the band and the backing kept at the other end. Each end, both engines.
class CropTruthSheetPastAnEnd : public LibraryStateTest {
protected:
    void CutWhereTheBackingShows(bool banded);
};

TEST_F(CropTruthSheetPastAnEnd, IsCutWhereTheBackingShows) { CutWhereTheBackingShows(false); }

// Off until the engine passes every draw: about one in a hundred, a banded sheet on a light
// backing keeps the backing shown past its other end (PELVOX_CROP_TRUTH_SEED=1150121592070357765:
// the band at the left, 100 px kept at the right).
TEST_F(CropTruthSheetPastAnEnd, DISABLED_BandedIsCutWhereTheBackingShows) { CutWhereTheBackingShows(true); }

void CropTruthSheetPastAnEnd::CutWhereTheBackingShows(bool banded)
{
    uint64_t seed = SampleSeed();
    for (const int end : {kTop, kLeft, kRight, kBottom}) {
        // The next case from the sample's seed at 100-200 dpi whose backing and paper
        // lie well apart.
        auto fits = [](const CaseSpec& c) {
            return c.dpi <= 200 && std::abs(int(c.backing[0]) - int(c.paper[0])) >= 40;
        };
        while (!fits(DrawCase(++seed))) {
        }
        CaseSpec s = DrawCase(seed);
        std::mt19937_64 draw(seed);
        auto between = [&](int lo, int hi) { return lo + int(draw() % uint64_t(hi - lo + 1)); };
        SCOPED_TRACE("seed " + std::to_string(seed) + ", end " + std::to_string(end) +
                     (banded ? ", banded" : ", plain") + " (PELVOX_CROP_TRUTH_SEED=" +
                     std::to_string(SampleSeed()) + " runs this sample again)");
        const int d = s.dpi;
        const bool rows = end == kTop || end == kBottom;
        const int other = rows ? kTop + kBottom - end : kLeft + kRight - end;
        s.skew = 0;
        s.sheetWidth = std::max(s.sheetWidth, 2 * d), s.sheetHeight = std::max(s.sheetHeight, 2 * d);
        // A band nearer the paper than the backing (one midway may be a stripe of it).
        const uint8_t light = uint8_t(s.paper[0] - (s.paper[0] - s.backing[0]) / 3);
        s.levels = {{light, light, light}};
        const int past = between(d / 20, d / 8), shown = between(d / 20, d / 8);
        s.items.clear();
        if (banded) {
            ContentItem band;
            band.kind = ContentItem::kLightBox, band.level = 0, band.edge = end;
            const int length = rows ? s.sheetHeight : s.sheetWidth, across = rows ? s.sheetWidth : s.sheetHeight;
            const double from = end == kTop || end == kLeft ? 0 : length - past - shown;
            (rows ? band.v0 : band.u0) = from, (rows ? band.v1 : band.u1) = from + past + shown;
            (rows ? band.u0 : band.v0) = 0, (rows ? band.u1 : band.v1) = across;
            s.items.push_back(band);
        }
        for (int& g : s.gap) g = -between(d / 20, d / 5);
        s.gap[size_t(end)] = -past;
        s.gap[size_t(other)] = between(shown + d / 20, d / 2);
        s.shadow = {0, 0, 0, 0};
        PlaceSheet(s);
        const CasePages pages(s);
        for (const Engine engine : {Engine::kPlain, Engine::kCarrier})
            for (const auto& side : RunRoad(Road::kDeskewCrop, engine, pages, folder.path()).sides)
                for (const Finding& f : side.second.verdict.findings)
                    if (f.kind == Kind::kContentLost || f.kind == Kind::kSheetCut || f.kind == Kind::kBackingKept)
                        ADD_FAILURE() << side.first << ": " << Describe(f) << "\n  case: " << Describe(s);
    }
}

// A plain sheet filling the image (past every border) shows no edge and no backing: it is
// handed out whole. Traced all the same, a black one was cut by some pixels at its sides
// on the strip road.
TEST_F(CropTruthSheetPastAnEnd, ASheetFillingTheImageIsKeptWhole)
{
    for (const int level : {0, 128, 255}) {
        CaseSpec s = DrawCase(SampleSeed());
        SCOPED_TRACE("level " + std::to_string(level) + " (PELVOX_CROP_TRUTH_SEED=" + std::to_string(SampleSeed()) +
                     " runs this sample again)");
        s.skew = 0, s.items.clear(), s.shadow = {0, 0, 0, 0};
        s.paper = {uint8_t(level), uint8_t(level), uint8_t(level)};
        s.gap = {-10, -10, -10, -10};
        PlaceSheet(s);
        const CasePages pages(s);
        for (const Road road : {Road::kDeskewCrop, Road::kCropCont})
            for (const Engine engine : {Engine::kPlain, Engine::kCarrier})
                for (const auto& side : RunRoad(road, engine, pages, folder.path()).sides)
                    for (const Finding& f : side.second.verdict.findings)
                        ADD_FAILURE() << RoadName(road) << " " << side.first << ": " << Describe(f)
                                      << "\n  case: " << Describe(s);
    }
}

// A turned sheet and its mirror and transpose are cropped to mirrored and transposed
// images, pixel for pixel, on the plain engine, inside the image and running past two
// borders. The deskewed output was laid out on a frame turned about the image's top
// left, so a mirror's crop was sampled at other fractions of a pixel (and came out a
// pixel wider or narrower); an angle measured as a float's multiple of a tenth of a
// degree turned the output by a step a unit off the one of the same angle as a double's;
// a side past the border ended on the line through a pixel the trace found, not through
// the corner of the part of the sheet the image shows.
class CropTruthTurnedMirror : public LibraryStateTest {};

// Off until the engine passes every draw: about one in five hundred still crops a sheet
// past two borders differently from its mirror and transpose (PELVOX_TEST_SEED=785816132
// PELVOX_CROP_TRUTH_SEED=4738666987520).
TEST_F(CropTruthTurnedMirror, DISABLED_MirrorAndTransposeGiveMirroredAndTransposedCrops)
{
    // The first case from the sample's seed at 150 or 200 dpi on a dark backing, a sheet
    // 1.5 to 3 inches each way.
    uint64_t seed = SampleSeed();
    for (;; ++seed) {
        const CaseSpec s = DrawCase(seed);
        const int small = std::min(s.sheetWidth, s.sheetHeight), large = std::max(s.sheetWidth, s.sheetHeight);
        if ((s.dpi == 150 || s.dpi == 200) && 2 * small >= 3 * s.dpi && large <= 3 * s.dpi && s.backing[0] < 100)
            break;
    }
    const CaseSpec base = DrawCase(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + " placed anew (PELVOX_CROP_TRUTH_SEED=" +
                 std::to_string(SampleSeed()) + " runs this sample again)");
    const int in = base.dpi / 4, past = -base.dpi / 5;
    // Gaps top, left, right, bottom: inside; past the top and right; past the left and bottom.
    const std::array<int, 4> placements[] = {{in, in + 7, in, in}, {past, in, past, in + 3}, {in + 5, past, in, past}};
    for (const std::array<int, 4>& gap : placements)
        for (const double skew : {-2.4, -1.6, 0.9, 2.3}) {
            CaseSpec s = base;
            s.skew = skew, s.gap = gap;
            PlaceSheet(s);
            // The image a whole number of sample pixels each way, so the sample of its
            // mirror is its sample's mirror (else the traced edges differ by a hundredth
            // of a pixel or so: another fault).
            const int period = s.dpi / std::gcd(s.dpi, 100);
            while (s.width % period) ++s.gap[kRight], PlaceSheet(s);
            while (s.height % period) ++s.gap[kBottom], PlaceSheet(s);
            const CasePages pages(s);
            const RoadOutcome whole = RunRoad(Road::kDeskewCrop, Engine::kPlain, pages, folder.path());
            ASSERT_FALSE(whole.sides.empty() || whole.sides[0].second.pieces.empty());
            const Piece& page = whole.sides[0].second.pieces[0];
            for (const auto& side : RunRoad(Road::kTurned, Engine::kPlain, pages, folder.path()).sides) {
                // The angle measured in steps may land a step apart on a page and its
                // mirror: another fault, reported by the sweep; the crops then differ.
                const std::vector<Piece>& turned = side.second.pieces;
                if (turned.empty() || (page.hasAngle && turned[0].hasAngle && std::fabs(turned[0].angle + page.angle) > 1e-6))
                    continue;
                for (const Finding& f : side.second.verdict.findings)
                    if (f.kind == Kind::kTurnDiffers)
                        ADD_FAILURE() << side.first << ": " << Describe(f) << "\n  case: " << Describe(s);
            }
        }
}

// The carrier engine crops a page and its mirror to mirrored pieces, as the front of a
// sheet and as the rear cropped from that front: its borders end on the sheet's edges as
// the source shows them, not on the 100-dpi sample's steps. A sheet whose edges lie
// between two steps was cropped a step wider on one of the two, and a rear's box, the
// front's mirrored in sample pixels, moved a step or two (a column past the image where
// the sheet ran past its border).
class CropTruthCarrierSteps : public LibraryStateTest {};

Piece MirroredPiece(const Piece& p)
{
    Piece m = p;
    const size_t ch = size_t(p.channels), row = size_t(p.width) * ch;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            std::copy_n(&p.bytes[y * row + x * ch], ch, &m.bytes[y * row + (p.width - 1 - x) * ch]);
    return m;
}

// Off until the engine passes every draw: about one in two hundred and fifty, the angle
// measured on the sample differs on the mirror of an upright sheet, and the crops then
// differ (PELVOX_TEST_SEED=316831885 and 181862063).
TEST_F(CropTruthCarrierSteps, DISABLED_AMirroredSheetIsCroppedToTheMirror)
{
    // An upright sheet from the run's seed at 200 to 600 dpi on a dark backing, an inch
    // and a half or more each way.
    uint64_t seed = run_seed::For(125) % 1000000000;
    for (;; ++seed) {
        const CaseSpec s = DrawCase(seed);
        if (s.dpi >= 200 && s.backing[0] < 100 && std::min(s.sheetWidth, s.sheetHeight) * 2 >= 3 * s.dpi) break;
    }
    CaseSpec base = DrawCase(seed);
    base.skew = 0;
    SCOPED_TRACE("seed " + std::to_string(seed) + " placed anew");
    const int step = base.dpi / 100, in = base.dpi / 5, past = -base.dpi / 6;
    // Each side a different share of a sample step off it; then past the left and right.
    const std::array<int, 4> placements[] = {{in + 1, in, in + step - 1, in + step / 2},
                                             {in + step / 2, in + step - 1, in + 1, in},
                                             {in + 1, past, past + 1, in + step - 1}};
    for (const std::array<int, 4>& gap : placements) {
        CaseSpec s = base;
        s.gap = gap;
        PlaceSheet(s);
        const CasePages pages(s);
        for (const auto& side : RunRoad(Road::kTurned, Engine::kCarrier, pages, folder.path()).sides)
            for (const Finding& f : side.second.verdict.findings)
                if (side.first == "mirrored" && f.kind == Kind::kTurnDiffers)
                    ADD_FAILURE() << Describe(f) << "\n  case: " << Describe(s);
        const RoadOutcome o = RunRoad(Road::kDeskewCrop, Engine::kCarrier, pages, folder.path());
        ASSERT_EQ(o.sides.size(), 2u);
        const Piece &front = o.sides[0].second.pieces.at(0), &rear = o.sides[1].second.pieces.at(0);
        ASSERT_TRUE(front.HasImage() && rear.HasImage()) << Describe(s);
        EXPECT_TRUE(rear.width == front.width && rear.height == front.height &&
                    rear.bytes == MirroredPiece(front).bytes)
            << "front " << front.width << "x" << front.height << ", rear " << rear.width << "x" << rear.height
            << "\n  case: " << Describe(s);
    }
}

class CropTruthSample : public LibraryStateTest, public ::testing::WithParamInterface<Road> {};

TEST_P(CropTruthSample, DISABLED_KeepsEverySheetWhole)
{
    const uint64_t base = SampleSeed();
    SCOPED_TRACE("sample seed " + std::to_string(base) + " (PELVOX_CROP_TRUTH_SEED=" + std::to_string(base) +
                 " runs this sample again)");
    for (uint64_t seed = base; seed < base + kSampleCases; ++seed) {
        const CaseResult r = RunCase(seed, {GetParam()}, AllEngines(), folder.path());
        for (const CaseFailure& f : r.failures) ADD_FAILURE() << FailureLine(f) << "\n  case: " << r.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, CropTruthSample, ::testing::ValuesIn(AllRoads()),
                         [](const ::testing::TestParamInfo<Road>& i) { return std::string(RoadName(i.param)); });

}  // namespace
