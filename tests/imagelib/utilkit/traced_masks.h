// Masks drawn as text and a contour set that frees itself, for the contour tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagelib/utilkit/contour_tracing.h"
#include "kit_buffers.h"

struct Traced {
    SCContourSet set{};
    explicit Traced(int64_t points) { EXPECT_EQ(scInitContourSet(&set, points, 1024, 1024), 0); }
    ~Traced() { scFreeContourSet(&set); }
};

// '#' is foreground (255), anything else 0; rows of w characters.
inline Bytes Mask(int w, const std::vector<std::string>& rows)
{
    Bytes m;
    for (const std::string& r : rows)
        for (int x = 0; x < w; ++x) m.push_back(r[x] == '#' ? 255 : 0);
    return m;
}
