// A binarised character region (ink 0, paper 255) with the buffers stroke tracing needs.
#pragma once

#include <cstdint>
#include <vector>

#include "cjk_stroke_fixtures.h"
#include "imagelib/orientation/cjk_stroke_records.h"
#include "imagelib/orientation/cjk_stroke_trace.h"

namespace cjktest {

// Ink and Diagonal draw into image, Trace then fills strokes and count from it, and CountOri reads
// those results, so it is meaningful only after Trace.
struct Region {
    int cols, rows, stride;
    std::vector<uint8_t> image, planes, scratch;
    std::unique_ptr<AOStroke[]> strokes = StrokeArray();
    std::unique_ptr<AOWord> word = ZeroWord();
    int count = 0;

    // Rows are c + 4 bytes apart, which leaves four paper bytes to the right of each row; scratch
    // has one row and one column more than the region.
    Region(int c, int r)
        : cols(c), rows(r), stride(c + 4), image(size_t(stride) * r, 255),
          planes(size_t(kAOStrokePlaneCount) * stride * r), scratch(size_t(r + 1) * (c + 1))
    {
    }

    void Ink(int r0, int c0, int h, int w)
    {
        for (int r = r0; r < r0 + h; ++r)
            for (int c = c0; c < c0 + w; ++c) image[size_t(r) * stride + c] = 0;
    }
    // A band `thick` pixels wide along a diagonal from (r0, c0), n rows long.
    void Diagonal(int r0, int c0, int n, int dc, int thick)
    {
        for (int k = 0; k < n; ++k) Ink(r0 + k, c0 + dc * k, 1, thick);
    }

    // Cuts the region into thirds before tracing: 30 columns give cuts at 10 and 20, with integer
    // division rounding down for other sizes.
    int Trace(int pen)
    {
        word->ink_rows[0] = rows / 3;
        word->ink_rows[1] = 2 * rows / 3;
        word->ink_cols[0] = cols / 3;
        word->ink_cols[1] = 2 * cols / 3;
        StrokeTrace(image.data(), planes.data(), strokes.get(), &count, word.get(), cols, rows, stride, pen, 0,
                    scratch.data());
        return count;
    }

    int CountOri(uint8_t ori) const
    {
        int n = 0;
        for (int i = 0; i < count; ++i) n += strokes[i].ori == ori;
        return n;
    }
};

}  // namespace cjktest
