// Strips are the caller's, not the sheet's. The rows of a side that a caller's strips
// bring are held until the page ends, and the engine analyses the page once, on all of
// its rows: wherever the caller cut the page, the engine sees the same rows and hands
// out the same image as for the page given whole. Nothing is decided from a part of the
// page: where a sheet ends, or whether rows are backing, is the engine's to find on the
// page whole (a band of paper can look like backing, and a box on paper like a sheet).
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

struct CdcStripLayout {
    int32_t width = 0, channels = 1, yResolution = 0;
};

// Rows the engine analyses and the read hands out, inside the held rows.
struct CdcStripRowsView {
    const uint8_t* rows = nullptr;
    int32_t lines = 0, step = 0;
};

// The half's held rows of a record set.
CdcStripRows& cdcStripRowsOf(CDCIn& in, CdcSide side);

// Before a strip is appended for an analysis: a strip analysed before it and not read
// is dropped (the held rows as they were before it), and the marks are kept so that
// this one can be dropped in turn.
void cdcBeginStrip(CdcStripRows& held);

// Whether rows of the layout are held: a page begun by the strips before.
bool cdcHoldsPageRows(const CdcStripRows& held, const CdcStripLayout& layout);

// Appends `lines` rows (`stride` bytes apart) to the held rows. Rows of another layout
// than those held drop the held ones first. kCdcOk; kCdcWrongParameters for a layout or
// a count that does not fit, or kCdcNoMemory, with the held rows as they were.
int cdcAppendStripRows(CdcStripRows& held, const CdcStripLayout& layout, const uint8_t* rows, int64_t stride,
                       int32_t lines);

// A strip was appended for an analysis: every row held is the page's, for the engine to
// analyse, and the strip asks for 1 line below it (a read given the page's next rows
// goes on with the page, one given none ends it).
void cdcSettleStrip(CdcStripRows& held, int32_t* requestLines);

// The rows held, for the engine to analyse and the read to hand out.
CdcStripRowsView cdcPendingStripRows(const CdcStripRows& held);

// The page ended (a read was given no lines below): nothing of it stays.
void cdcEndStripPage(CdcStripRows& held);

// Drops the held rows.
void cdcDropStripRows(CdcStripRows& held);
// Drops the rows of both sides of a record set.
void cdcDropBothSidesStripRows(CDCIn& in);
// Drops the rows of both sides of both record sets: a job begins.
void cdcDropAllStripRows();
