/*
 * Estimates the pen width of a character region and finds where its ink splits into thirds. One
 * scan routine runs over the plane twice, by rows and by columns, each time filling a run
 * histogram and an ink profile. The two medians decide the returned width; the profiles give the
 * positions written to the word.
 */
#include "imagelib/orientation/cjk_stroke_width.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kRunBins = 100, kProfileBins = 256;

struct RunHistogram {
    int32_t bins[kRunBins] = {};
    int32_t runs = 0;

    void Add(int length)
    {
        ++bins[std::min(length, kRunBins - 1)];
        ++runs;
    }
    // With zero or one run, half is 0, the loop is not entered and 30 is returned. Runs of 3, 4, 4
    // and 9 give half 2, which is reached in bin 4.
    int Median() const
    {
        const int half = runs >> 1;
        int sum = 0;
        for (int b = 0; b < kRunBins && sum < half; ++b) {
            sum += bins[b];
            if (sum >= half) return b;
        }
        return 30;
    }
};

// Where the running sum of a profile reaches one and then two thirds.
struct Tertiles {
    int32_t* out;
    int recorded = 0;
    int64_t sum = 0;

    void Step(int m, int32_t value, int64_t third)
    {
        if (recorded >= 2) return;
        sum += value;
        if (sum >= third) {
            out[recorded++] = m;
            // The excess is carried over, but a step records one line at most: with a third of 30,
            // a line of 70 records itself and the remaining 40 records the next line.
            sum -= third;
        }
    }
};

// Runs along `lines` lines of `length` pixels (pixelStep apart; lines lineStep apart) and
// the ink of each line.
int64_t ScanLines(const uint8_t* plane, int lines, int length, int lineStep, int pixelStep, RunHistogram& runs,
                  int32_t* profile)
{
    int64_t total = 0;
    for (int a = 0; a < lines; ++a) {
        int run = 0;
        for (int b = 0; b < length; ++b) {
            const bool ink = plane[a * lineStep + b * pixelStep] == 0;
            if (ink) {
                ++run;
                ++total;
                ++profile[std::min(a, kProfileBins - 1)];
            }
            // The last pixel also closes a run, so ink touching the far edge is counted.
            if (run > 0 && (!ink || b == length - 1)) {
                runs.Add(run);
                run = 0;
            }
        }
    }
    return total;
}

}  // namespace

int32_t EstimateStrokeWidth(const uint8_t* plane, int32_t w, int32_t h, int32_t stride, AOWord* word)
{
    RunHistogram hr, vr;
    int32_t rowInk[kProfileBins] = {}, colInk[kProfileBins] = {};
    const int64_t total = ScanLines(plane, h, w, stride, 1, hr, rowInk);
    ScanLines(plane, w, h, 1, stride, vr, colInk);
    const int64_t third = total / 3;
    Tertiles cols{word->ink_cols}, rows{word->ink_rows};
    for (int m = 0; m < kProfileBins && (cols.recorded < 2 || rows.recorded < 2); ++m) {
        cols.Step(m, colInk[m], third);
        rows.Step(m, rowInk[m], third);
    }
    const int mh = hr.Median(), mv = vr.Median();
    // Medians 6 and 9 give 9; 6 and 20 give 6.
    return std::abs(mh - mv) <= 4 ? std::max(mh, mv) : std::min(mh, mv);
}
