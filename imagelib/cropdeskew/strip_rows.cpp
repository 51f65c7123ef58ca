// The rows of a side held between strips until the sheet they show has ended.
#include "imagelib/cropdeskew/strip_rows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imagelib/cropdeskew/background_rows.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/cdc_rounding.h"
#include "imagelib/cropdeskew/model_defaults.h"
#include "imagelib/cropdeskew/pixel_layout.h"

namespace {

// The rows of backing that frame a sheet above and below, and that end it: the rows the
// engine measures a page's backing on.
int32_t ContextRows(int32_t yResolution) { return std::max(1, Rnd(0.3 * yResolution)); }

// Pixels of a backing row that may differ from the backing: specks, a streak.
int32_t Allowance(int32_t width) { return width / 64 + 2; }

// Colour bytes of a pixel (the fourth byte of a four-byte pixel carries nothing).
int32_t ColourBytes(const CdcPixelLayout& px, int32_t pos[3])
{
    pos[0] = px.r, pos[1] = px.g, pos[2] = px.b;
    return px.channels == 1 ? 1 : 3;
}

void SetTolerance(CdcStripRows& held, double noise)
{
    held.nTolerance = std::clamp(Rnd(3 * noise) + 8, 8, 28);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Backing of the strips measured: tolerance %d.\n", held.nTolerance);
}

// The backing per byte of a row from `rows` rows that show no edge across them (stride
// `step`): their mean, and the tolerance from how far they stray from it. False when the
// rows are not one backing across the width (a sheet over their columns, paper beside
// backing, or a striped plate): nothing is taken then.
bool TakeBacking(CdcStripRows& held, const CdcPixelLayout& px, const uint8_t* rows, int32_t count, int32_t step)
{
    int32_t pos[3];
    const int32_t n = ColourBytes(px, pos);
    double spread = 0;
    for (int32_t x = 0; x < held.nWidth; ++x)
        for (int32_t k = 0; k < n; ++k) {
            const int64_t at = int64_t(x) * px.channels + pos[k];
            int64_t sum = 0;
            for (int32_t y = 0; y < count; ++y) sum += rows[int64_t(y) * step + at];
            const int32_t mean = int32_t((sum + count / 2) / count);
            held.pBacking[at] = uint8_t(mean);
            for (int32_t y = 0; y < count; ++y) spread += std::abs(int32_t(rows[int64_t(y) * step + at]) - mean);
        }
    SetTolerance(held, spread / (double(count) * held.nWidth * n));
    // One backing: nearly every column near the columns' median level.
    for (int32_t k = 0; k < n; ++k) {
        std::vector<uint8_t> levels(size_t(held.nWidth));
        for (int32_t x = 0; x < held.nWidth; ++x) levels[size_t(x)] = held.pBacking[int64_t(x) * px.channels + pos[k]];
        std::nth_element(levels.begin(), levels.begin() + held.nWidth / 2, levels.end());
        const int32_t median = levels[size_t(held.nWidth / 2)];
        int32_t apart = 0;
        for (int32_t x = 0; x < held.nWidth; ++x)
            apart += std::abs(int32_t(held.pBacking[int64_t(x) * px.channels + pos[k]]) - median) > held.nTolerance;
        if (apart > Allowance(held.nWidth)) {
            held.nTolerance = 0;
            return false;
        }
    }
    return true;
}

// Both sides of the rows, a band of columns each, even and alike: the backing beside a
// sheet that covers the rows' top. Their level stands for the backing at every column.
bool TakeBackingAtSides(CdcStripRows& held, const CdcPixelLayout& px, const uint8_t* rows, int32_t count,
                        int32_t xResolution)
{
    const int32_t band = std::max(2, Rnd(0.05 * xResolution));
    if (2 * band > held.nWidth / 2) return false;
    int32_t pos[3];
    const int32_t n = ColourBytes(px, pos);
    int32_t level[3] = {0, 0, 0};
    double noise = 0;
    for (int32_t k = 0; k < n; ++k) {
        int32_t mean[2], stray[2];
        for (int side = 0; side < 2; ++side) {
            const int32_t x0 = side ? held.nWidth - band : 0;
            int64_t sum = 0, dev = 0;
            for (int32_t y = 0; y < count; ++y)
                for (int32_t x = x0; x < x0 + band; ++x) sum += rows[int64_t(y) * held.nStep + int64_t(x) * px.channels + pos[k]];
            const int64_t pixels = int64_t(count) * band;
            mean[side] = int32_t((sum + pixels / 2) / pixels);
            for (int32_t y = 0; y < count; ++y)
                for (int32_t x = x0; x < x0 + band; ++x)
                    dev += std::abs(int32_t(rows[int64_t(y) * held.nStep + int64_t(x) * px.channels + pos[k]]) - mean[side]);
            stray[side] = int32_t(dev / pixels);
        }
        if (stray[0] > 4 || stray[1] > 4 || std::abs(mean[0] - mean[1]) > 12) return false;
        level[k] = (mean[0] + mean[1] + 1) / 2;
        noise = std::max<double>(noise, std::max(stray[0], stray[1]));
    }
    for (int32_t x = 0; x < held.nWidth; ++x)
        for (int32_t k = 0; k < n; ++k) held.pBacking[int64_t(x) * px.channels + pos[k]] = uint8_t(level[k]);
    SetTolerance(held, noise);
    return true;
}

// The backing from the first context of rows held: the rows above the sheet's leading
// edge where the engine's backing search finds them, else the sides of those rows.
int MeasureBacking(CdcStripRows& held, const CdcStripLayout& l, const CdcPixelLayout& px)
{
    const int32_t count = ContextRows(l.yResolution);
    if (held.nEnd - held.nFirst < count) return kCdcOk;
    cdcFree(held.pBacking, "pStripBacking");
    held.pBacking = static_cast<uint8_t*>(cdcAllocateZeroed(uint64_t(held.nStep)));
    if (!held.pBacking) return kCdcNoMemory;
    const uint8_t* rows = held.pRows + int64_t(held.nFirst) * held.nStep;
    CdcWorkBuffer<uint8_t> background("pStripBackground");
    if (!background.allocate(uint64_t(count + 8) * uint64_t(held.nStep))) return kCdcNoMemory;
    int32_t found = 0;
    const int rc = cdcGetBackground(rows, background.p, l.width, count, 8, l.channels, l.channelSeq, held.nStep,
                                    l.xResolution, l.yResolution, count, held.nStep,
                                    cdcDefaultBackgroundLumDiff(0, 0, 0), &found);
    if (rc == kCdcNoMemory) return kCdcNoMemory;
    if (!(rc == kCdcOk && found > 0 && TakeBacking(held, px, background.p, found, held.nStep)) &&
        !TakeBackingAtSides(held, px, rows, count, l.xResolution)) {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s No backing of the strips measured: sheets are not told apart.\n");
        cdcFree(held.pBacking, "pStripBacking");
        held.nTolerance = -1;
    }
    return kCdcOk;
}

bool IsBackingRow(const CdcStripRows& held, const CdcPixelLayout& px, const uint8_t* row)
{
    int32_t pos[3];
    const int32_t n = ColourBytes(px, pos);
    const int32_t allowed = Allowance(held.nWidth);
    int32_t unlike = 0;
    for (int32_t x = 0; x < held.nWidth; ++x) {
        const int64_t at = int64_t(x) * px.channels;
        for (int32_t k = 0; k < n; ++k)
            if (std::abs(int32_t(row[at + pos[k]]) - int32_t(held.pBacking[at + pos[k]])) > held.nTolerance) {
                if (++unlike > allowed) return false;
                break;
            }
    }
    return true;
}

void Classify(CdcStripRows& held, const CdcStripLayout& l, const CdcPixelLayout& px)
{
    if (held.nTolerance <= 0) return;
    const int32_t run = ContextRows(l.yResolution);
    for (int32_t y = std::max(held.nClassified, held.nFirst); y < held.nEnd; ++y) {
        if (held.nSheetTop >= 0 && held.nSheetEnd >= 0) break;
        const bool backing = IsBackingRow(held, px, held.pRows + int64_t(y) * held.nStep);
        if (held.nSheetTop < 0) {
            if (!backing) held.nSheetTop = y, held.nRun = 0;
        } else if (!backing) {
            held.nRun = 0;
        } else if (++held.nRun >= run) {
            held.nSheetEnd = y - run + 1;
        }
        held.nClassified = y + 1;
    }
}

// Room for `lines` more rows: the held rows move to the start of a larger block when the
// block is full (rows before nFirst, a read's included, are gone then).
bool MakeRoom(CdcStripRows& held, int32_t lines)
{
    if (int64_t(held.nEnd) + lines <= held.nCapacity) return true;
    const int64_t kept = int64_t(held.nEnd) - held.nFirst;
    const int64_t capacity = (kept + lines) * 3 / 2 + 16;
    if (capacity > INT32_MAX) return false;
    auto* block = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, uint64_t(capacity) * uint64_t(held.nStep)));
    if (!block) return false;
    if (kept > 0)
        std::memcpy(block, held.pRows + int64_t(held.nFirst) * held.nStep, size_t(kept) * size_t(held.nStep));
    const int32_t shift = held.nFirst;
    cdcFree(held.pRows, "pStripRows");
    held.pRows = block;
    held.nCapacity = int32_t(capacity);
    held.nFirst = 0;
    held.nEnd -= shift;
    for (int32_t* row : {&held.nClassified, &held.nUndoFirst, &held.nUndoEnd, &held.nUndoClassified})
        *row = std::max(0, *row - shift);
    for (int32_t* row : {&held.nSheetTop, &held.nSheetEnd, &held.nUndoSheetTop, &held.nUndoSheetEnd})
        if (*row >= 0) *row = std::max(0, *row - shift);
    held.nPendingFirst = held.nPendingLines = 0;
    return true;
}

}  // namespace

CdcStripRows& cdcStripRowsOf(CDCIn& in, CdcSide side) { return cdcHalf(side, in.stripRowsA, in.stripRowsB); }

int cdcAppendStripRows(CdcStripRows& held, const CdcStripLayout& l, const uint8_t* rows, int64_t stride, int32_t lines)
{
    CdcPixelLayout px;
    if (cdcPixelLayoutOf(8, l.channels, l.channelSeq, px) != kCdcOk || l.width < 1 || l.yResolution < 1)
        return kCdcWrongParameters;
    const int32_t step = l.width * l.channels;
    if (held.nStep != step || held.nWidth != l.width || held.nChannels != l.channels ||
        held.nYResolution != l.yResolution) {
        cdcDropStripRows(held, true);
        held.nStep = step, held.nWidth = l.width, held.nChannels = l.channels, held.nYResolution = l.yResolution;
    }
    if (lines < 1 || !rows) return kCdcOk;
    if (!MakeRoom(held, lines)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n",
                unsigned(uint64_t(lines) * uint64_t(step)));
        return kCdcNoMemory;
    }
    for (int32_t y = 0; y < lines; ++y)
        std::memcpy(held.pRows + (int64_t(held.nEnd) + y) * step, rows + y * stride, size_t(step));
    held.nEnd += lines;
    if (held.nTolerance == 0) {
        const int rc = MeasureBacking(held, l, px);
        if (rc != kCdcOk) return rc;
    }
    Classify(held, l, px);
    return kCdcOk;
}

void cdcBeginStrip(CdcStripRows& held)
{
    if (held.nFinding >= 0 && !held.nRead) {
        // The last strip analysed was not read: it is dropped, as if never given.
        held.nFirst = held.nUndoFirst, held.nEnd = held.nUndoEnd, held.nClassified = held.nUndoClassified;
        held.nSheetTop = held.nUndoSheetTop, held.nSheetEnd = held.nUndoSheetEnd, held.nRun = held.nUndoRun;
        held.nTolerance = held.nUndoTolerance;
        held.nPendingFirst = held.nPendingLines = 0;
        held.nFinding = -1;
    }
    held.nUndoFirst = held.nFirst, held.nUndoEnd = held.nEnd, held.nUndoClassified = held.nClassified;
    held.nUndoSheetTop = held.nSheetTop, held.nUndoSheetEnd = held.nSheetEnd, held.nUndoRun = held.nRun;
    held.nUndoTolerance = held.nTolerance;
}

CdcStripFinding cdcSettleStrip(CdcStripRows& held, bool framesSheets, int32_t* requestLines)
{
    const int32_t context = ContextRows(held.nYResolution);
    CdcStripFinding finding;
    // A line asked for below every strip: a read given the page's next rows goes on with
    // the page, one given none ends it.
    const int32_t request = 1;
    held.nPendingFirst = held.nPendingLines = 0;
    if (held.nTolerance <= 0 || !framesSheets) {
        finding = CdcStripFinding::kSheetGoesOn;
        held.nPendingFirst = held.nFirst, held.nPendingLines = held.nEnd - held.nFirst;
    } else if (held.nSheetTop < 0) {
        finding = CdcStripFinding::kBackingAlone;
        held.nFirst = std::max(held.nFirst, held.nEnd - context);
    } else if (held.nSheetEnd < 0) {
        finding = CdcStripFinding::kSheetGoesOn;
        held.nFirst = std::max(held.nFirst, held.nSheetTop - context);
        held.nPendingFirst = held.nFirst, held.nPendingLines = held.nEnd - held.nFirst;
    } else {
        finding = CdcStripFinding::kSheet;
        held.nPendingFirst = std::max(held.nFirst, held.nSheetTop - context);
        held.nPendingLines = held.nSheetEnd + context - held.nPendingFirst;
        // What follows the sheet's end stays for the next strip; the sheet's rows stay
        // in the block for its read.
        held.nFirst = held.nClassified = held.nSheetEnd;
        held.nSheetTop = held.nSheetEnd = -1;
        held.nRun = 0;
    }
    held.nClassified = std::max(held.nClassified, held.nFirst);
    held.nFinding = int32_t(finding);
    held.nRead = 0;
    held.nAsked = request;
    if (requestLines) *requestLines = request;

    CDC_LOG(kCdcLogCall, "[%s:%d] %s Strip rows: finding %d, rows %d to %d held, %d to be analysed, %d asked for.\n",
            int(finding), held.nFirst, held.nEnd, held.nPendingLines, request);
    return finding;
}

CdcStripRowsView cdcPendingStripRows(const CdcStripRows& held)
{
    if (!held.pRows || held.nPendingLines < 1) return {};
    return {held.pRows + int64_t(held.nPendingFirst) * held.nStep, held.nPendingLines, held.nStep};
}

CdcStripRowsView cdcLastStripRows(CdcStripRows& held)
{
    held.nPendingFirst = held.nFirst, held.nPendingLines = held.nEnd - held.nFirst;
    return cdcPendingStripRows(held);
}

void cdcEndStripPage(CdcStripRows& held)
{
    held.nFirst = held.nClassified = held.nEnd;
    held.nSheetTop = held.nSheetEnd = -1;
    held.nRun = 0;
    held.nPendingFirst = held.nPendingLines = 0;
}

void cdcDropStripRows(CdcStripRows& held, bool backing)
{
    cdcFree(held.pRows, "pStripRows");
    CdcStripRows kept = held;
    held = CdcStripRows{};
    if (backing) {
        cdcFree(kept.pBacking, "pStripBacking");
        return;
    }
    held.pBacking = kept.pBacking, held.nTolerance = kept.nTolerance;
    held.nStep = kept.nStep, held.nWidth = kept.nWidth, held.nChannels = kept.nChannels;
    held.nYResolution = kept.nYResolution;
}

void cdcDropAllStripRows()
{
    for (int set = 0; set < 2; ++set) {
        cdcDropStripRows(cdcRecordSet(set).in.stripRowsA, true);
        cdcDropStripRows(cdcRecordSet(set).in.stripRowsB, true);
    }
}
