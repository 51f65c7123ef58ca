// Strips are the caller's, not the sheet's. The rows of a side that a caller's strips
// bring are held until the sheet they show has ended, and the engine analyses the sheet
// once, on rows framed by the sheet alone: from a context above its first row to a
// context below the backing rows that end it. Wherever the caller cut the page, the
// engine sees the same rows and hands out the same image as for the page given whole.
//
// A row is the backing's when (nearly) every pixel of it is within a tolerance of the
// backing, measured per column at the top of a job's first rows (the rows above the
// sheet's leading edge), else at both sides of those rows. A sheet begins at the first
// row that is not the backing's and ends where a run of backing rows a context long
// begins; a band of content as dark as the backing across the sheet's whole width, that
// long or longer, ends it there. Where no backing can be measured, nothing is decided:
// the rows are held until the page ends.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

// What the rows held, the strip's last, show.
enum class CdcStripFinding : int32_t {
    kBackingAlone = 0,  // no sheet: nothing to hand out, a context of rows held
    kSheetGoesOn = 1,   // a sheet whose end the rows do not show (or no backing known)
    kSheet = 2,         // a sheet with the backing rows that end it
};

struct CdcStripLayout {
    int32_t width = 0, channels = 1, channelSeq = 0, xResolution = 0, yResolution = 0;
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

// Appends `lines` rows (`stride` bytes apart) to the held rows and classifies them.
// Rows of another layout than those held drop the held ones first. kCdcOk, or
// kCdcNoMemory with the held rows as they were.
int cdcAppendStripRows(CdcStripRows& held, const CdcStripLayout& layout, const uint8_t* rows, int64_t stride,
                       int32_t lines);

// Settles what the rows held show after a strip was appended: the finding, the rows the
// engine is to analyse (pending), the lines it asks for below the strip, and what stays
// held for the next strip. Without framesSheets (a deskew without a crop turns the whole
// page) every row held is the page's, to its end.
CdcStripFinding cdcSettleStrip(CdcStripRows& held, bool framesSheets, int32_t* requestLines);

// The rows the last settled strip left for the engine.
CdcStripRowsView cdcPendingStripRows(const CdcStripRows& held);

// The rows held to their end, for the engine to analyse the sheet that goes on to the
// page's end: the page ends with the lines a read was given, fewer than asked for.
CdcStripRowsView cdcLastStripRows(CdcStripRows& held);

// The page ended (a read of a sheet that goes on was given no lines below): the held
// rows are handed out with it, nothing stays.
void cdcEndStripPage(CdcStripRows& held);

// Drops the held rows and, with `backing`, the measured backing as well.
void cdcDropStripRows(CdcStripRows& held, bool backing);
// Drops the rows and backing of both sides of both record sets: a job begins.
void cdcDropAllStripRows();
