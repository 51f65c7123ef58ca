// The caller's strips held by side for DeskewCropCont and GetDeskewCropContImage
// (imagelib/cropdeskew/strip_rows.h): outside page mode every strip joins the rows its
// side holds, and the engine analyses the page on all of them once a read ends it. The
// lines a read is given below the strip are the stream's next: they join the rows held,
// and the caller's next strip follows them; a read given no next rows at all ends the
// page.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/strip_rows.h"
#include "imagelib/exports/strip_crop_request.h"
#include "imagelib/services/result_codes.h"

// Whether the call's strip joins its side's held rows: not in page mode, where every
// call is a whole page, nor where neither crop nor deskew is asked, where every strip
// passes through as it came.
bool HoldsStrips(const StripCropRequest& request);

// Takes the strip into the held rows of the named side (a job's first strip after
// another job's drops what the record set held): `engine` becomes the request on the
// rows held, `requestLines` the lines asked for below the strip, `pageBegins` whether
// the strip begins a page (no rows were held before it). kCdcOk, or the held rows'
// failure (nothing taken).
int TakeStripRows(const CdcHeldSide& named, uint16_t curPages, const StripCropRequest& request,
                   StripCropRequest* engine, int32_t* requestLines, bool* pageBegins);

// The held rows of the named side when its last analysis took the strip into them.
CdcStripRows* HeldStripRows(const CdcHeldSide& named);

// Drops the named side's held rows: a strip that passes through ends the page they began.
void DropSideStripRows(const CdcHeldSide& named);

// The page of the held rows was handed out (or merged): nothing of it stays.
void EndHeldPage(CdcStripRows& held);

// What an export answers for a failure of the held rows.
ImageResult StripRowsFailure(int rc);

// The engine's analysis of the held rows, the page whole, with the request of the
// strip's analysis on them.
StripCropAnswer AnalyseHeldPage(const CdcHeldSide& named, CdcStripRows& held, const StripCropRequest& framed,
                                bool plain);

// The lines a read was given below the strip join the held rows: laid out as the
// caller's record `given` lays its rows (its stride, the region x pixels into each row).
// kCdcOk, or the held rows' failure.
int KeepReadLines(CdcStripRows& held, const NIInImage& given, const uint8_t* lines, int64_t count);
