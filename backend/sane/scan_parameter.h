// The scan request of a job: the options become one SCANPARAMETER_VER200 for the QV
// API (SCANPARAMETER for the older interface), plus the helpers that sane_get_parameters shares with it.
#pragma once

#include <sane/sane.h>

#include "backend/backend_records.h"

// Fills *p from the options for the resolved source (s->source_mode) and colour mode.
// Returns 1, or 0 with *status = SANE_STATUS_INVAL for an empty or inverted area or a
// colour mode outside the three.
int BuildNewScanParameter(Qorvane_Scanner* s, SCANPARAMETER_VER200* p, int mode,
                          SANE_Status* status);

// The same for the older interface's SCANPARAMETER: area in 1/300 inch, the asked
// resolution itself, lineart scanned as 1 bit. Tunes the overscan edges the scanner has.
int BuildScanParameter(Qorvane_Scanner* s, SCANPARAMETER* p, int mode, SANE_Status* status);

// round(value x resolution) / resolution, halves away from zero.
double FloatRound(int resolution, double value);

// An area option (SANE fixed-point millimetres) in micrometres: the area is taken to
// 1/1000 mm (FloatRound), which also undoes the fixed point's own inexactness.
long AreaMicrons(SANE_Fixed value);
// Whole pixels at `res` dpi within a length of micrometres, counted exactly: a whole
// number of inches (215.9 mm at 300 dpi) gives its pixels, never one fewer. Half a
// micrometre is allowed for the rounding of AreaMicrons.
long MicronsToPixels(long microns, long res);

// The pixels-per-line multiple of the colour mode (at least 1).
int get_pixel_boundary(const Qorvane_Scanner* s);

// 1 when the QV API is bound and the scanner sends colour and gray as JPEG.
int ScannerCanDoJpegScan(const Qorvane_Scanner* s);
// 1 when a JPEG page has to be decoded before delivery: lineart, or (QV API) a
// resolution below the scanner's minimum. A JPEG job decodes in every case today.
int ScanSettingNeedJpegDecode(const Qorvane_Scanner* s);
