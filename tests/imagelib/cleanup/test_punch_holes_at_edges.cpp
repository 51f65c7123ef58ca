// Punch holes of every shape the detector knows at each edge of a page, touching it or a
// few pixels off: each is removed, and so is its mirror at the opposite edge.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "imagelib/cleanup/punch_hole_removal.h"
#include "imagelib/services/allocator.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kSide = 600;  // 2 inches at 300 dpi: four edge bands round a middle
constexpr uint8_t kSheet[3] = {235, 229, 216};
constexpr uint8_t kBacking = 20;  // the black backing seen through a hole
constexpr int kNear = 25;         // a repair may reach this far past the hole

bool Disc(int x, int y, int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }

// A hole drawn at the left edge, its nearest pixel `off` columns in from the page's first.
// `touch` is the least offset tried: a round hole touches the border in a point, but a
// straight side lying on it opens the hole onto the page's outside, where no edge can
// tell it from a notch in the sheet.
struct Shape {
    const char* name;
    int touch;
    bool (*at)(int x, int y, int off);
};

const Shape kShapes[] = {
    {"circle", 0, [](int x, int y, int o) { return Disc(x, y, o + 36, 300, 36); }},  // 6 mm
    {"double_punch", 0, [](int x, int y, int o) { return Disc(x, y, o + 36, 265, 36) || Disc(x, y, o + 36, 335, 36); }},
    {"oblong", 1,
     [](int x, int y, int o) {
         return Disc(x, y, o + 36, 266, 36) || Disc(x, y, o + 36, 334, 36) || (x >= o && x <= o + 72 && y >= 266 && y <= 334);
     }},
    // Squares are only judged as a row. Five of 5 mm, and five circles of 5 mm, span the
    // 70 % of the edge a row needs, clear of the rows along the neighbouring edges.
    {"row_of_squares", 1,
     [](int x, int y, int o) { return x >= o && x <= o + 58 && y >= 86 && y < 86 + 5 * 92 && (y - 86) % 92 <= 58; }},
    {"row_of_circles", 0,
     [](int x, int y, int o) {
         const int k = y < 88 ? 0 : (y - 88) / 91;
         return k < 5 && Disc(x, y, o + 29, 117 + 91 * k, 29);
     }},
};

const char* const kEdges[] = {"left", "right", "top", "bottom"};

// The page with the shape at each of its four edges: the left-edge drawing, its
// left-right mirror at the right edge, its transpose at the top and the transpose's
// top-bottom mirror at the bottom. Each pixel holds 1 + the index of its hole's edge, or 0.
Bytes HolesAtEveryEdge(const Shape& s, int off)
{
    Bytes left(size_t(kSide) * kSide), holes(left.size(), 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) left[size_t(y) * kSide + x] = s.at(x, y, off);
    const int m = kSide - 1;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int from[4][2] = {{x, y}, {m - x, y}, {y, x}, {m - y, x}};
            for (int e = 0; e < 4; ++e)
                if (left[size_t(from[e][1]) * kSide + from[e][0]]) holes[size_t(y) * kSide + x] = uint8_t(1 + e);
        }
    return holes;
}

// 1 where a pixel lies within kNear (in x and in y) of a hole pixel: a running count of
// hole pixels along the rows, then along the columns.
Bytes NearHole(const Bytes& hole)
{
    auto spread = [](const Bytes& in, size_t step, size_t line) {
        Bytes out(in.size(), 0);
        const uint8_t* i = in.data();
        uint8_t* o = out.data();
        for (int a = 0; a < kSide; ++a) {
            const size_t base = a * line;
            int count = 0;
            for (int b = 0; b < kSide + kNear; ++b) {
                if (b < kSide) count += i[base + b * step] != 0;
                if (b > 2 * kNear) count -= i[base + (b - 2 * kNear - 1) * step] != 0;
                if (b >= kNear) o[base + (b - kNear) * step] = count > 0;
            }
        }
        return out;
    };
    return spread(spread(hole, 1, kSide), kSide, 1);
}

class PunchHolesAtEdges : public testing::TestWithParam<Shape> {};

// A page of paper with the backing seen through a hole at each edge: no hole pixel stays
// dark, and no pixel away from the holes changes. Gray and colour take the same search
// and differ in sampling and repair: gray is tried touching, colour a few pixels off.
TEST_P(PunchHolesAtEdges, RemovedAtEveryEdge)
{
    const Shape& s = GetParam();
    for (auto [off, channels] : {std::pair{s.touch, 1}, std::pair{s.touch + 2, 3}}) {
        SCOPED_TRACE(testing::Message() << "holes " << off << " px from the edges, " << (channels == 1 ? "gray" : "colour"));
        const Bytes holes = HolesAtEveryEdge(s, off), near = NearHole(holes);
        Bytes page(holes.size() * channels);
        for (size_t i = 0; i < holes.size(); ++i)
            for (int c = 0; c < channels; ++c) page[i * channels + c] = holes[i] ? kBacking : kSheet[c];
        uint8_t* out = nullptr;
        ASSERT_EQ(phrPunchHoleRemoval(page.data(), kSide, kSide, 300, channels == 1 ? 2 : 4, 0, 0, 0, 50, &out), 0);
        int64_t left[5] = {}, holePixels[5] = {}, changedFar = 0;
        for (size_t i = 0; i < holes.size(); ++i) {
            holePixels[holes[i]] += 1;
            for (int c = 0; c < channels; ++c) {
                const uint8_t v = out[i * channels + c];
                if (holes[i]) left[holes[i]] += std::abs(v - kSheet[c]) > 30;
                else if (!near[i]) changedFar += v != page[i * channels + c];
            }
        }
        FreeMemory(out);
        for (int e = 0; e < 4; ++e)
            EXPECT_EQ(left[1 + e], 0) << "the hole at the " << kEdges[e] << " edge: " << left[1 + e] << " of "
                                      << holePixels[1 + e] * channels << " samples stay";
        EXPECT_EQ(changedFar, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PunchHolesAtEdges, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<Shape>& i) { return std::string(i.param.name); });

}  // namespace
