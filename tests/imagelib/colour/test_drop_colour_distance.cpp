// The run-wise plane distances equal the distance of each pixel taken alone.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/colour/drop_colour_distance.h"

namespace {

// Checks that DropDistances gives each pixel the distance that planes.Distance computes for it
// alone, and that its histogram counts those same distances. Random planes and pixels come from a
// fixed seed, so a failure repeats, for both pixel sizes and for zero, one and six planes.
TEST(DropDistances, EqualThePixelByPixelDistance)
{
    uint32_t state = 77;
    const auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % range);
    };
    for (int step : {3, 4})
        for (int count : {0, 1, 6}) {
            DropPlanes planes{};
            planes.count = count;
            // The clamp lies in 300..499, so a clamped distance still indexes the 500 histogram
            // entries.
            planes.clamp = 300 + next(200);
            for (int k = 0; k < count; ++k) {
                // Normals in -1024..1024 against a background of random level.
                for (int a = 0; a < 3; ++a) planes.plane[k].n[a] = next(2049) - 1024;
                const int bg[3] = {next(256), next(256), next(256)};
                const DropPlane& p = planes.plane[k];
                // The constant is the normal times the background, which puts the background
                // colour on the plane.
                planes.plane[k].c = p.n[0] * bg[0] + p.n[1] * bg[1] + p.n[2] * bg[2];
            }
            const uint64_t pixels = 1000;  // not a whole number of runs
            std::vector<uint8_t> page(pixels * step + 1);
            for (uint8_t& v : page) v = uint8_t(next(256));
            // Four-byte pixels start one byte in; the extra byte of the page makes room for that.
            const uint8_t* first = page.data() + (step == 4);
            std::vector<uint16_t> distance(pixels);
            std::vector<uint32_t> hist(500, 0), want(500, 0);
            DropDistances(planes, first, step, pixels, distance.data(), hist.data());
            for (uint64_t i = 0; i < pixels; ++i) {
                const int d = planes.Distance(first + i * step);
                ASSERT_EQ(distance[i], d) << "step " << step << " planes " << count << " pixel " << i;
                ++want[size_t(d)];
            }
            EXPECT_EQ(hist, want);
        }
}

}  // namespace
