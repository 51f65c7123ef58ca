// The sample-image resizers. Positions run on fixed-point steps; per-call tables hold the
// colour products and the source byte offsets of every sample column, so the per-sample
// work is table look-ups and sums.
#include "imagelib/cropdeskew/sample_resize.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/scan_info.h"
#include "imagelib/cropdeskew/ycc_tables.h"

namespace {

// Steps of the sampling grid for a pair of scale factors.
struct SampleGrid {
    // X and Y are the source steps per sample: whole pixels when shift is 0, 1/4096 pixel when it
    // is 12.
    int32_t X = 0, Y = 0, shift = 0;

    SampleGrid(float xs, float ys)
    {
        // Two decimals decide: 2.5 gives 250 % 100 = 50, so X is 10240 and column(3) is 30720 >>
        // 12 = 7. A factor of 2.004 counts as whole and steps by 2. One fractional factor puts
        // both axes on the 1/4096 grid, as they share the shift.
        const bool fractional = int32_t(xs * 100.0f) % 100 != 0 || int32_t(ys * 100.0f) % 100 != 0;
        const float multiplier = fractional ? 4096.0f : 1.0f;
        shift = fractional ? 12 : 0;
        X = int32_t(xs * multiplier);
        Y = int32_t(ys * multiplier);
    }
    // The product is taken in 64 bits; a large column number times a step in 1/4096 pixel could
    // pass 32 bits.
    int64_t column(int64_t j) const { return (j * X) >> shift; }
    int64_t row(int64_t r) const { return (r * Y) >> shift; }
};

// Logs the code and hands it back unchanged, so an exit can log and return in one expression.
int Result(int rc)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s MSGOut: %d\n", rc);
    return rc;
}

// The reason goes to the log; the caller sees the same code for each of them.
int WrongParameters(const char* why)
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! %s\n", why);
    return kCdcWrongParameters;
}

// The size is in bytes, so callers multiply their element counts first.
int NoMemory(uint64_t size)
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
    return kCdcNoMemory;
}

// The source byte offsets of the two columns of each sample column. Pair sampling moves
// both to the last column at the right end; vertical pairs read one column only.
struct ColumnOffsets {
    // One allocation serves both tables: c0 is its first half and c1 its second, and both pointers
    // are good as long as this buffer lives.
    CdcWorkBuffer<int32_t> buf{"pnColumnOffsets"};
    int32_t* c0 = nullptr;
    int32_t* c1 = nullptr;

    // False means the allocation failed. The offsets are in bytes with the column map already
    // applied, so the sample loops add them straight to a row pointer.
    bool build(const SampleGrid& g, const uint16_t* map, int32_t width, int32_t channels, int32_t sampleWidth,
               bool pairs)
    {
        if (!buf.allocate(2 * uint64_t(sampleWidth))) return false;
        c0 = buf.p, c1 = buf.p + sampleWidth;
        // Map entries past the last column are pulled back to it: 700 in a row of 640 RGB pixels
        // gives 639 * 3 = 1917.
        auto mapped = [&](int64_t x) {
            const int32_t m = map ? map[x] : int32_t(x);
            return std::min(m, width - 1) * channels;
        };
        for (int32_t j = 0; j < sampleWidth; ++j) {
            int64_t x0 = g.column(j), x1 = x0 + 1;
            // The limit comes before the map look-up, so the map is read within its first width
            // entries. With 10 columns and a step of 4, sample 2 reads columns 8 and 9, while
            // sample 3, at 12, reads column 9 twice.
            if (x1 >= width) x0 = x1 = width - 1;
            if (!pairs) x1 = x0;
            c0[j] = mapped(x0);
            c1[j] = mapped(x1);
        }
        return true;
    }
};

// Source row pair of sample row r in a source of `rows` rows.
inline void RowPair(const SampleGrid& g, int32_t r, int32_t rows, int32_t& y0, int32_t& y1)
{
    // At the lower end the last row is taken twice, so the sums keep their number of terms: of 10
    // rows, positions 9 and above give the pair 9, 9.
    const int64_t y = g.row(r);
    if (y + 1 >= rows) y0 = y1 = rows - 1;
    else y0 = int32_t(y), y1 = int32_t(y + 1);
}

// Compensation can carry a sample below 0 or above 255, where a plain cast to a byte would wrap
// round.
inline uint8_t Clamp8(int32_t v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Common argument checks of the resizers; null when the arguments are sound.
const char* SampleArgsProblem(int32_t sampleWidth, int32_t sampleHeight, int32_t sampleResolution, int32_t pitch)
{
    // The sample resolution is just checked here; the sampling itself depends on the scale
    // factors.
    if (sampleHeight < 1 || sampleWidth < 1 || sampleResolution < 1 || pitch < 1) return "Wrong parameters.";
    return nullptr;
}

// Source size checks the format tables cannot make: rows short of their pixels, or a
// source smaller than two pixels each way with a sample that needs them.
bool SourceUnsound(const uint8_t* src, int32_t depth, int32_t channels, int32_t width, int32_t height, int32_t step)
{
    // A width or height of 1 passes, because the column and row pairs then fold onto that one
    // pixel. The row size is computed in 64 bits so that a huge width cannot overflow past the
    // test.
    return !src || depth != 8 || width < 1 || height < 1 || int64_t(step) < int64_t(width) * channels;
}

// One sample row. Tables and offsets sit in locals: stores through byte pointers would
// otherwise make the compiler fetch them again for every sample.
template <bool kColour, bool kPairs>
void SampleRow(const CdcYccTables& t, const uint8_t* a, const uint8_t* b, const int32_t* c0, const int32_t* c1,
               const int32_t* comp, int32_t n, uint8_t* org, uint8_t* lum)
{
    // The table products are summed first and brought down by 10 bits once per pixel, so rounding
    // loss does not build up per channel.
    const int32_t *yR = t.yR, *yG = t.yG, *yB = t.yB;
    const int32_t oR = t.px.r, oG = t.px.g, oB = t.px.b;
    auto Y = [=](const uint8_t* p) { return kColour ? (yR[p[oR]] + yG[p[oG]] + yB[p[oB]]) >> 10 : int32_t(p[0]); };
    // Four pixels are averaged by a shift of 2, the two of a vertical pair by a shift of 1.
    constexpr int32_t shift = kPairs ? 2 : 1;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t o0 = c0[j], o1 = c1[j];
        const int32_t s = kPairs ? Y(a + o1) + Y(a + o0) + Y(b + o0) + Y(b + o1) : Y(a + o0) + Y(b + o0);
        org[j] = uint8_t(s >> shift);
        // The compensation joins the sum before the shift. A sum of 406 stores 101 in org; with a
        // compensation of 12 it gives 418 >> 2 = 104 in lum.
        lum[j] = Clamp8((s + comp[j]) >> shift);
    }
}

// The chrominance magnitude of the vertical pair at each sample column; steps doubled.
void ChromaRow(const CdcYccTables& t, const uint8_t* sqrtTable, const uint8_t* a, const uint8_t* b, const int32_t* c0,
               int32_t n, int32_t cbStep2, int32_t crStep2, uint8_t* chr)
{
    const int32_t *bR = t.cbR, *bG = t.cbG, *bB = t.cbB, *rR = t.crR, *rG = t.crG, *rB = t.crB;
    const int32_t oR = t.px.r, oG = t.px.g, oB = t.px.b;
    auto Cb = [=](const uint8_t* p) { return (bR[p[oR]] + bG[p[oG]] + bB[p[oB]]) >> 10; };
    auto Cr = [=](const uint8_t* p) { return (rR[p[oR]] + rG[p[oG]] + rB[p[oB]]) >> 10; };
    for (int32_t j = 0; j < n; ++j) {
        const uint8_t* p = a + c0[j];
        const uint8_t* q = b + c0[j];
        // Doubled steps make the halving yield the mean plus one step: Cb values 10 and 13 with a
        // step of 2 give (23 + 4) >> 1 = 13.
        chr[j] = cdcChromaMagnitude(sqrtTable, (Cb(p) + Cb(q) + cbStep2) >> 1, (Cr(p) + Cr(q) + crStep2) >> 1);
    }
}

}  // namespace

// Divides the source size by the factors, then corrects each count by at most one sample by
// checking where the grid really puts the last one.
int cdcGetResizeInfo(int32_t width, int32_t height, int32_t carried, int32_t* sampleWidth, int32_t* sampleHeight,
                     int32_t* originOut, float xs, float ys)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    // The grid holds a factor in 1/4096 pixel in 32 bits; the counts are taken in 64 bits
    // and must come back within 32.
    constexpr float kLargestFactor = float(INT32_MAX / 4096);
    // The lower bound also keeps zero and negative factors out of the divisions below.
    if (xs < 0.01f || ys < 0.01f || xs > kLargestFactor || ys > kLargestFactor || !sampleWidth || !sampleHeight)
        return Result(WrongParameters("Wrong parameters."));
    const SampleGrid g(xs, ys);
    int64_t sw = int64_t(float(width) / xs);
    // The last sample needs a right neighbour. At factor 1, 100 columns give 100 samples, but the
    // last would start at column 99, so 99 remain. The rows follow the same rule.
    if (g.column(sw - 1) >= int64_t(width) - 1) --sw;
    int64_t sh = int64_t(float(height) / ys);
    if (g.row(sh - 1) >= int64_t(height) - 1) --sh;
    int64_t origin = int64_t(float(carried) / ys);
    if (origin > 0 && g.row(origin - 1) < carried) ++origin;
    // All three values are tested before the first is stored, so a size that does not fit leaves
    // the caller's variables untouched.
    auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    if (!fits(sw) || !fits(sh) || !fits(origin)) return Result(WrongParameters("Wrong parameters - size."));
    *sampleWidth = int32_t(sw);
    *sampleHeight = int32_t(sh);
    if (originOut) *originOut = int32_t(origin);
    // Here the sizes have already been stored, so a caller getting -7 finds the unusable counts in
    // its variables.
    if (sw < 1 || sh < 1) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong output parameters.\n");
        return Result(-7);
    }
    return Result(kCdcOk);
}

// Samples the carried lines and the strip as one image without copying them together: a table of
// row pointers lists the carried rows first, then the strip's. Each sample row then picks two
// pointers, and org gets the plain mean, lum the compensated one and chr the chrominance
// magnitude.
int cdcResizeFromTwoInputs(int32_t doChrominance, const uint8_t* carriedLines, const uint8_t* strip,
                           const uint16_t* columnMap, uint8_t* planeOrg, uint8_t* planeLum, float xs, float ys,
                           uint8_t* planeChr, const int32_t* pixelComp, int32_t isLinePair, const int32_t* lineBg,
                           int32_t* smpLineBg, const int32_t* lineComBg, int32_t* smpLineComBg,
                           int32_t cbStep, int32_t crStep, int32_t depth, int32_t channels, int32_t channelSeq,
                           int32_t width, int32_t carriedCount, int32_t lines, int32_t step, int32_t sampleWidth,
                           int32_t sampleHeight, int32_t pitch, int32_t sampleResolution)
{
    const SampleGrid g(xs, ys);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    if (const char* why = SampleArgsProblem(sampleWidth, sampleHeight, sampleResolution, pitch))
        return Result(WrongParameters(why));
    const bool colour = channels == 3 || channels == 4;
    // The chrominance plane is required just for a colour source with chrominance switched on; a
    // gray source leaves it unwritten.
    if (!planeOrg || !planeLum || (doChrominance && colour && !planeChr))
        return Result(WrongParameters("Wrong parameters - Null pointers."));
    carriedCount = std::max(carriedCount, 0);
    // The checks look at the strip alone. The carried lines are read with the same step, format
    // and width, so they must be laid out like it.
    if (SourceUnsound(strip, depth, channels, width, lines, step)) return Result(WrongParameters("Wrong parameters."));
    int32_t pos[4];
    if (const int rc = cdcGetRGBChannelSequence(channels, channelSeq, pos); rc != kCdcOk) return Result(rc);
    const CdcYccTables ycc(CdcPixelLayout{channels, pos[0], pos[1], pos[2]});
    // Line-pair mode takes one column from each of the two rows instead of a 2 x 2 block.
    const bool pairs = !isLinePair;
    const bool chroma = doChrominance && colour;

    CdcWorkBuffer<int32_t> ownComp("pnPixelComp");
    // Without compensation a row of zeros stands in, which spares the sample loop a test. The
    // array has one entry per source column, not per sample.
    if (!pixelComp) {
        if (!ownComp.allocate(uint64_t(width))) return Result(NoMemory(uint64_t(width) * 4));
        std::fill(ownComp.p, ownComp.p + width, 0);
        pixelComp = ownComp.p;
    }
    const int32_t rows = carriedCount + lines;
    CdcWorkBuffer<const uint8_t*> rowTable("pSrcAll");
    if (!rowTable.allocate(uint64_t(rows) + 32)) return Result(NoMemory((uint64_t(rows) + 32) * sizeof(void*)));
    {
        const uint8_t** t = rowTable.p;
        const uint8_t* first = carriedLines ? carriedLines : strip;
        // Sixteen entries on either side of the real rows repeat the first and the last one; src
        // below skips the leading sixteen, so its index 0 is the first carried row.
        for (int32_t i = 0; i < 16; ++i) *t++ = first;
        // When lines are counted as carried but no buffer is given, the strip's first line stands
        // in for each of them, which keeps the row numbering intact.
        for (int32_t i = 0; i < carriedCount; ++i) *t++ = carriedLines ? carriedLines + int64_t(i) * step : strip;
        for (int32_t i = 0; i < lines; ++i) *t++ = strip + int64_t(i) * step;
        for (int32_t i = 0; i < 16; ++i) *t++ = strip + int64_t(lines - 1) * step;
    }
    ColumnOffsets cols;
    if (!cols.build(g, columnMap, width, channels, sampleWidth, pairs))
        return Result(NoMemory(uint64_t(sampleWidth) * 8));
    // The compensation of each sample column, in the units of the sum it is added to.
    CdcWorkBuffer<int32_t> compSum("pnCompSum");
    if (!compSum.allocate(uint64_t(sampleWidth))) return Result(NoMemory(uint64_t(sampleWidth) * 4));
    for (int32_t j = 0; j < sampleWidth; ++j) {
        // Dividing the byte offset by the channels gives back the mapped source column, so the
        // compensation belongs to the pixel actually read.
        const int32_t k0 = cols.c0[j] / channels, k1 = cols.c1[j] / channels;
        // Each column enters the sum once per row, hence the 2: compensations 3 and 5 add 16 to a
        // sum of four pixels, which is 4 in the mean. A vertical pair holding 3 adds 6 to a sum of
        // two.
        compSum.p[j] = pairs ? 2 * (pixelComp[k0] + pixelComp[k1]) : 2 * pixelComp[k0];
    }

    // The line backgrounds are optional: if one of the four arrays is missing, or column pairs are
    // in use, the sample arrays stay as they are.
    if (lineBg && smpLineBg && lineComBg && smpLineComBg && isLinePair) {
        for (int32_t j = 0; j < sampleWidth; ++j) {
            // Limited and mapped in the same order as the column offsets, so a background value
            // comes from the column its sample reads.
            const int64_t x = std::min<int64_t>(g.column(j), width - 1);
            const int32_t k = std::min<int32_t>(columnMap ? columnMap[x] : int32_t(x), width - 1);
            smpLineBg[j] = lineBg[k];
            smpLineComBg[j] = lineComBg[k];
        }
    }
    const uint8_t* sqrtTable = cdcSqrtTable();
    const uint8_t* const* src = rowTable.p + 16;
    // The variant is chosen once per call, which keeps the colour and pair decisions out of the
    // pixel loop.
    const auto sampleRow = !colour ? (pairs ? SampleRow<false, true> : SampleRow<false, false>)
                                   : (pairs ? SampleRow<true, true> : SampleRow<true, false>);
    for (int32_t r = 0; r < sampleHeight; ++r) {
        int32_t y0, y1;
        // Rows are numbered from the first carried line, so a pair can span both buffers: with 3
        // carried lines and a factor of 2, sample row 1 reads the last carried line and the
        // strip's first.
        RowPair(g, r, rows, y0, y1);
        const uint8_t* a = src[y0];
        const uint8_t* b = src[y1];
        sampleRow(ycc, a, b, cols.c0, cols.c1, compSum.p, sampleWidth, planeOrg + int64_t(r) * pitch,
                  planeLum + int64_t(r) * pitch);
        if (chroma)
            ChromaRow(ycc, sqrtTable, a, b, cols.c0, sampleWidth, 2 * cbStep, 2 * crStep, planeChr + int64_t(r) * pitch);
    }
    return Result(kCdcOk);
}

namespace {

// The 2 × 2 block walk shared by cdcResize and cdcResizeRGB; `emit` gets the four
// pixels and the sample's output bytes.
template <typename Emit>
int ResizeBlocks(const uint8_t* src, const uint16_t* map, uint8_t* out, int32_t depth, int32_t channels,
                 int32_t channelSeq, float xs, float ys, int32_t width, int32_t height, int32_t step,
                 int32_t sampleWidth, int32_t sampleHeight, int32_t pitch, int32_t sampleResolution,
                 int32_t bytesPerSample, Emit emit)
{
    // Returns its code without the closing log entry; both callers wrap the call in Result for
    // that.
    const SampleGrid g(xs, ys);
    if (const char* why = SampleArgsProblem(sampleWidth, sampleHeight, sampleResolution, pitch)) return WrongParameters(why);
    if (!out) return WrongParameters("Wrong parameters - Null pointers.");
    // The output row has to hold all its samples: 200 samples of 3 bytes need a pitch of at least
    // 600.
    if (SourceUnsound(src, depth, channels, width, height, step) || int64_t(pitch) < int64_t(sampleWidth) * bytesPerSample)
        return WrongParameters("Wrong parameters.");
    int32_t pos[4];
    if (const int rc = cdcGetRGBChannelSequence(channels, channelSeq, pos); rc != kCdcOk) return rc;
    const CdcYccTables ycc(CdcPixelLayout{channels, pos[0], pos[1], pos[2]});
    ColumnOffsets cols;
    // Column pairs are fixed on, as emit expects four pixels; at the right and lower ends some of
    // them are the same pixel.
    if (!cols.build(g, map, width, channels, sampleWidth, true)) return NoMemory(uint64_t(sampleWidth) * 8);
    for (int32_t r = 0; r < sampleHeight; ++r) {
        int32_t y0, y1;
        RowPair(g, r, height, y0, y1);
        const uint8_t* a = src + int64_t(y0) * step;
        const uint8_t* b = src + int64_t(y1) * step;
        uint8_t* o = out + int64_t(r) * pitch;
        for (int32_t j = 0; j < sampleWidth; ++j, o += bytesPerSample)
            emit(ycc, a + cols.c0[j], a + cols.c1[j], b + cols.c0[j], b + cols.c1[j], o);
    }
    return kCdcOk;
}

}  // namespace

int cdcResize(const uint8_t* src, const uint16_t* columnMap, uint8_t* out, int32_t depth, int32_t channels,
              int32_t channelSeq, float xs, float ys, int32_t width, int32_t height, int32_t step,
              int32_t sampleWidth, int32_t sampleHeight, int32_t pitch, int32_t sampleResolution)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    // One byte per sample: the four pixels are converted first and then averaged, with the
    // fraction dropped.
    return Result(ResizeBlocks(src, columnMap, out, depth, channels, channelSeq, xs, ys, width, height, step,
                               sampleWidth, sampleHeight, pitch, sampleResolution, 1,
                               [](const CdcYccTables& t, const uint8_t* p00, const uint8_t* p01, const uint8_t* p10,
                                  const uint8_t* p11, uint8_t* o) {
                                   o[0] = uint8_t((t.y(p00) + t.y(p01) + t.y(p10) + t.y(p11)) >> 2);
                               }));
}

int cdcResizeRGB(const uint8_t* src, const uint16_t* columnMap, uint8_t* out, int32_t depth, int32_t channels,
                 int32_t channelSeq, float xs, float ys, int32_t width, int32_t height, int32_t step,
                 int32_t sampleWidth, int32_t sampleHeight, int32_t pitch, int32_t sampleResolution)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    return Result(ResizeBlocks(src, columnMap, out, depth, channels, channelSeq, xs, ys, width, height, step,
                               sampleWidth, sampleHeight, pitch, sampleResolution, 3,
                               [](const CdcYccTables& t, const uint8_t* p00, const uint8_t* p01, const uint8_t* p10,
                                  const uint8_t* p11, uint8_t* o) {
                                   const CdcPixelLayout& px = t.px;
                                   // The output order is red, green, blue whatever the order in
                                   // the source, because the positions are looked up here. A gray
                                   // source has its one byte repeated in all three.
                                   const int32_t at[3] = {px.r, px.g, px.b};
                                   for (int c = 0; c < 3; ++c) {
                                       const int32_t k = px.channels == 1 ? 0 : at[c];
                                       o[c] = uint8_t((p00[k] + p01[k] + p10[k] + p11[k]) >> 2);
                                   }
                               }));
}

// Takes a single pixel per sample, without averaging, and turns its shifted Cb and Cr into one
// magnitude.
int cdcResizeChrominance(const uint8_t* src, const uint16_t* columnMap, uint8_t* out, int32_t cbOffset,
                         int32_t crOffset, int32_t depth, float xs, float ys, int32_t channels, int32_t channelSeq,
                         int32_t width, int32_t height, int32_t step, int32_t sampleWidth, int32_t sampleHeight,
                         int32_t pitch, int32_t sampleResolution)
{
    const SampleGrid g(xs, ys);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    if (const char* why = SampleArgsProblem(sampleWidth, sampleHeight, sampleResolution, pitch))
        return Result(WrongParameters(why));
    if (!out) return Result(WrongParameters("Wrong parameters - Null pointers."));
    // A format without colour counts as success and leaves out unwritten, so the caller must not
    // take the result code as a sign that the plane was filled.
    if (depth != 8 || (channels != 3 && channels != 4)) return Result(kCdcOk);
    if (SourceUnsound(src, depth, channels, width, height, step)) return Result(WrongParameters("Wrong parameters."));
    int32_t pos[4];
    if (const int rc = cdcGetRGBChannelSequence(channels, channelSeq, pos); rc != kCdcOk) return Result(rc);
    const CdcYccTables ycc(CdcPixelLayout{channels, pos[0], pos[1], pos[2]});
    ColumnOffsets cols;
    // With pairs off both offset tables are equal, and the loop below needs just c0.
    if (!cols.build(g, columnMap, width, channels, sampleWidth, false)) return Result(NoMemory(uint64_t(sampleWidth) * 8));
    const uint8_t* sqrtTable = cdcSqrtTable();
    for (int32_t r = 0; r < sampleHeight; ++r) {
        // A sample size past the source reads its last row rather than beyond it.
        const int64_t y = std::min<int64_t>(g.row(r), height - 1);
        const uint8_t* row = src + y * step;
        uint8_t* o = out + int64_t(r) * pitch;
        for (int32_t j = 0; j < sampleWidth; ++j) {
            const uint8_t* p = row + cols.c0[j];
            // The offsets are added before the magnitude is taken, so they move the neutral point
            // rather than the result.
            o[j] = cdcChromaMagnitude(sqrtTable, ycc.cb(p) + cbOffset, ycc.cr(p) + crOffset);
        }
    }
    return Result(kCdcOk);
}
