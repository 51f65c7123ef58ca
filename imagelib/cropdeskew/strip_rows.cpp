// The rows of a side held between strips until the page ends.
#include "imagelib/cropdeskew/strip_rows.h"

#include <algorithm>
#include <cstring>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"

namespace {

// Room for `lines` more rows: the held rows move to the start of a larger block when the
// block is full.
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
    for (int32_t* row : {&held.nUndoFirst, &held.nUndoEnd}) *row = std::max(0, *row - shift);
    return true;
}

}  // namespace

CdcStripRows& cdcStripRowsOf(CDCIn& in, CdcSide side) { return cdcHalf(side, in.stripRowsA, in.stripRowsB); }

bool cdcHoldsPageRows(const CdcStripRows& held, const CdcStripLayout& l)
{
    return held.nStep == l.width * l.channels && held.nWidth == l.width && held.nChannels == l.channels &&
           held.nYResolution == l.yResolution && held.nEnd > held.nFirst;
}

int cdcAppendStripRows(CdcStripRows& held, const CdcStripLayout& l, const uint8_t* rows, int64_t stride, int32_t lines)
{
    if (l.width < 1 || l.channels < 1 || l.yResolution < 1 || lines < 0) return kCdcWrongParameters;
    // A row's bytes are held as an int32_t step.
    const int64_t wide = int64_t(l.width) * l.channels;
    if (wide > INT32_MAX) return kCdcWrongParameters;
    const int32_t step = int32_t(wide);
    if (held.nStep != step || held.nWidth != l.width || held.nChannels != l.channels ||
        held.nYResolution != l.yResolution) {
        cdcDropStripRows(held);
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
    return kCdcOk;
}

void cdcBeginStrip(CdcStripRows& held)
{
    if (held.nAnalysed && !held.nRead) {
        // The last strip analysed was not read: it is dropped, as if never given.
        held.nFirst = held.nUndoFirst, held.nEnd = held.nUndoEnd;
        held.nAnalysed = 0;
    }
    held.nUndoFirst = held.nFirst, held.nUndoEnd = held.nEnd;
}

void cdcSettleStrip(CdcStripRows& held, int32_t* requestLines)
{
    // A line asked for below every strip: a read given the page's next rows goes on with
    // the page, one given none ends it.
    const int32_t request = 1;
    held.nAnalysed = 1;
    held.nRead = 0;
    if (requestLines) *requestLines = request;
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Strip rows: rows %d to %d held, %d asked for.\n", held.nFirst, held.nEnd,
            request);
}

CdcStripRowsView cdcPendingStripRows(const CdcStripRows& held)
{
    if (!held.pRows || held.nEnd <= held.nFirst) return {};
    return {held.pRows + int64_t(held.nFirst) * held.nStep, held.nEnd - held.nFirst, held.nStep};
}

void cdcEndStripPage(CdcStripRows& held)
{
    // The block stays for the next page, which starts at its first row.
    held.nFirst = held.nEnd = 0;
    held.nUndoFirst = held.nUndoEnd = 0;
}

void cdcDropStripRows(CdcStripRows& held)
{
    cdcFree(held.pRows, "pStripRows");
    held = CdcStripRows{};
}

void cdcDropBothSidesStripRows(CDCIn& in)
{
    cdcDropStripRows(in.stripRowsA);
    cdcDropStripRows(in.stripRowsB);
}

void cdcDropAllStripRows()
{
    for (int set = 0; set < 2; ++set) cdcDropBothSidesStripRows(cdcRecordSet(set).in);
}
