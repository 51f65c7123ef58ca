// Column sampling and bar decoding of the patch-code reader.
#include "imagelib/cleanup/patch_code_runs.h"

#include <algorithm>
#include <cstdlib>

#include "imagelib/cleanup/cleanup_log.h"
#include "imagelib/cleanup/common_helpers.h"

namespace {

constexpr uint32_t kLogRuns = 0x80000005;

// Gray value of the column in a row of a depth-8 page.
struct ColumnSampler {
    const uint8_t* image;
    // offset counts one byte per channel, which fits depth 8 alone; one-bit pages are read without
    // this sampler.
    int64_t bytesPerLine, offset;
    int channels;
    ChannelPositions pos;
    int operator()(int row) const
    {
        const uint8_t* px = image + row * bytesPerLine + offset;
        if (channels == 1) return px[0];
        // The weights add up to 32, so the shift brings the sum back to 0..255 and white stays
        // 255.
        return (9 * px[pos.r] + 19 * px[pos.g] + 4 * px[pos.b]) >> 5;
    }
};

// Replaces samples by signed run lengths in place: -1 -1 -1 1 1 -1 becomes -3 2 -1, followed by
// zeros. Writing is safe for the samples still to be read because out never overtakes k. Unwritten
// zero samples come out as 0.
void runLengthCode(int* runs, int count)
{
    int out = 0;
    for (int k = 0; k < count;) {
        const int value = runs[k];
        int length = 1;
        while (k + length < count && runs[k + length] == value) ++length;
        runs[out++] = value * length;
        k += length;
    }
    std::fill(runs + out, runs + count, 0);
}

// A bar and the gap after it. As bars start a fixed pitch apart, one of the two is narrow and the
// other wide, and the longer one gives the bit.
struct BarPair {
    int bar, gap;
    int lo() const { return std::min(bar, gap); }
    int hi() const { return std::max(bar, gap); }
    int pitch() const { return bar + gap; }
    int bit() const { return bar > gap ? 1 : 0; }
};

// The pattern of a code whose light lead-in is r[0], or -1.
int codeAt(const int* r, int a, int b, int e, int g)
{
    // Light runs are negative, so this asks for at least a light samples and also turns away
    // positions that start on a bar.
    if (r[0] > -a) return -1;
    const BarPair first{r[1], -r[2]};
    if (first.lo() < a || first.lo() > b || first.hi() < 2 * a || std::abs(first.hi() - 2 * first.lo()) > g)
        return -1;
    // The narrow width, taken as a third of the first pitch: a bar of 13 and a gap of 25 give (38
    // + 2) / 3 = 13. Later bars are measured against it, so the scale comes from the page itself.
    const int unit = (first.pitch() + 2) / 3;
    int pattern = first.bit() << 3;
    int pitches[3] = {first.pitch(), 0, 0};
    for (int k = 1; k <= 2; ++k) {
        const BarPair p{r[1 + 2 * k], -r[2 + 2 * k]};
        // Compares the shorter and the longer part with one and two units, whichever of them is
        // the bar.
        if (std::abs(p.lo() - unit) > g || std::abs(p.hi() - 2 * unit) > g) return -1;
        // Runs of 13 -25 25 -13 25 -13 13 set bits 0, 1, 1 up to here, and the last bar adds 0,
        // which makes pattern 6.
        pattern |= p.bit() << (3 - k);
        pitches[k] = p.pitch();
    }
    const int mean = (pitches[0] + pitches[1] + pitches[2] + 1) / 3;
    for (int pitch : pitches)
        if (std::abs(pitch - mean) > e) return -1;
    // The last bar needs light after it; if the data ends there, r[8] is 0 and the code is
    // refused.
    if (r[8] > -a) return -1;
    // The fourth bar has no measured gap to pair with, so it is matched to one or two units by
    // itself, and a tie counts as wide.
    const int dw = std::abs(r[7] - 2 * unit), dn = std::abs(r[7] - unit);
    if (dw <= dn) return dw <= g ? pattern | 1 : -1;
    return dn <= g ? pattern : -1;
}

}  // namespace

// Samples a column at sampleResolution per inch, whatever the page resolution, and leaves signed
// run lengths in runs. The caller must clear runs first, since samples below the page are not
// written.
int pcrGetLineProjectData(int column, int* runs, int count, int backOff, const uint8_t* image,
                          int depth, int channels, int sequence, int width, int height,
                          int bytesPerLine, int yResolution, int sampleResolution,
                          int edgeContrast, int threshold)
{
    CLEANUP_IN(kLogRuns);
    // Page rows per sample in 10-bit fixed point. A 300-dpi page read at 200 gives 1536, and with
    // rounding samples 0 to 3 fall on rows 0, 2, 3 and 5.
    const int64_t step = sampleResolution > 0 ? int64_t(yResolution) * 1024 / sampleResolution : 0;
    if (column < 0 || column >= width || !image || !runs || height <= 0 || yResolution <= 0 ||
        bytesPerLine <= 0 || sampleResolution <= 0 || step <= 0) {
        CLEANUP_ERROR(" Wrong parameters!!");
        CLEANUP_OUT(kLogRuns, -2);
        return -2;
    }
    auto rowOf = [step](int64_t j) { return (512 + j * step) >> 10; };
    int64_t start = 0;
    bool oneBit = depth == 1 && channels == 1;
    ColumnSampler value{image, bytesPerLine, int64_t(column) * channels, channels,
                        ChannelPositionsOf(unsigned(sequence))};
    if (!oneBit) {
        if (depth != 8 || !(channels == 1 || ((channels == 3 || channels == 4) && sequence >= 0 && sequence <= 5))) {
            MDBG(kLogExport, "", "",
                 "[%s:%d] %s Error!! Unsupported color model. Depth=%d, ChannelNum=%d, ColorSeq=%d\n",
                 VELTRO_HERE, depth, channels, sequence);
            CLEANUP_OUT(kLogRuns, -4);
            return -4;
        }
        // Rows compared for an edge lie about one sample apart: 3 rows at 600 dpi, and never less
        // than 1.
        const int distance = std::max(1, yResolution / sampleResolution);
        int64_t edge = -1;
        for (int64_t j = 0; rowOf(j) + distance < height; ++j)
            if (std::abs(value(int(rowOf(j))) - value(int(rowOf(j) + distance))) >= edgeContrast) {
                edge = j;
                break;
            }
        // No contrast in the whole column: runs is left untouched, and the caller moves on to its
        // next column.
        if (edge < 0) {
            CLEANUP_OUT(kLogRuns, kPatchNoEdge);
            return kPatchNoEdge;
        }
        // An edge at sample 144 with a back-off of 120 starts the reading at 24; an edge nearer
        // the top starts it at 0. One-bit pages skip the search and read from the top.
        start = std::max<int64_t>(0, edge - backOff);
    }
    for (int k = 0; k < count && rowOf(start + k) < height; ++k) {
        const int row = int(rowOf(start + k));
        // On a one-bit page a clear bit is dark. The lowest bit of the byte is tested, which is
        // the last of its eight columns, so column 160 reads pixel 167.
        const bool dark = oneBit ? !(image[row * int64_t(bytesPerLine) + column / 8] & 1) : value(row) < threshold;
        runs[k] = dark ? 1 : -1;
    }
    runLengthCode(runs, count);
    CLEANUP_OUT(kLogRuns, 1);
    return 1;
}

// Slides along the runs and keeps the first position that decodes. The return value tells whether
// the data could be examined, not whether a code was found; that is left to *pattern.
int pcrCheckPatchCode(int* pattern, const int* runs, int count, int sampleResolution,
                      int shortestNarrow, int longestNarrow, int pitchTolerance, int barTolerance)
{
    CLEANUP_IN(kLogRuns);
    if (count <= 0 || !runs || sampleResolution <= 0) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Too few data.\n", VELTRO_HERE);
        if (pattern) *pattern = 0;
        CLEANUP_OUT(kLogRuns, 2);
        return 2;
    }
    if (!pattern) {
        CLEANUP_ERROR(" Wrong parameters!!");
        CLEANUP_OUT(kLogRuns, -10);
        return -10;
    }
    int found = -1;
    // codeAt looks at nine runs from i, which this bound keeps inside the buffer. A zero run marks
    // the end of the data and stops the search early.
    for (int i = 0; i < count - 9 && runs[i + 1] != 0 && found < 0; ++i)
        found = codeAt(runs + i, shortestNarrow, longestNarrow, pitchTolerance, barTolerance);
    // No match becomes 0, the same value as a code of four narrow bars; the reader discards both
    // when it checks for a valid pattern.
    found = std::max(found, 0);
    *pattern = found;
    MDBG(kLogRuns, "", "", "[%s:%d] %s Patch Code Type: %d\n", VELTRO_HERE, found);
    CLEANUP_OUT(kLogRuns, 1);
    return 1;
}
