// What setting an option does beyond storing its value: other options switched on or
// off, scan-area ranges recomputed, power timers written to the scanner's NVM, paper
// ejected. All run on the front end's thread inside sane_control_option, never while
// a scan runs.
#pragma once

#include <sane/sane.h>

#include "backend/backend_records.h"

// Gamma tables and brightness/contrast follow the colour mode: colour activates all
// four tables, gray only the intensity table, lineart none and no brightness or
// contrast.
void OnColorModeChange(Qorvane_Scanner* s);
// New area maxima with the area's values clamped into them, the source's resolution range
// (FitResolutionToSource), the feeder options' states, then UpdateScanLengthRange.
void OnSourceModeChange(Qorvane_Scanner* s);
// The resolution range ends at the source's highest resolution, the resolution clamped
// into it: a flatbed that scans less than the feeder offers less, as front ends expect.
void FitResolutionToSource(Qorvane_Scanner* s);
// An option that cannot be set in the current state is inactive, never read-only: over
// the flatbed the cache, centre-alignment and long-paper options.
void UpdateFeederOptionStates(Qorvane_Scanner* s);
// With long paper wanted, the length maximum (and br-y) comes from the long-page table
// entry for the resolution the scanner reads the sheet at (ScannedResolution); switching
// it off restores the source's maximum length.
void UpdateScanLengthRange(Qorvane_Scanner* s);
void OnCenterAlignmentChange(Qorvane_Scanner* s);
// The power handlers write the minute count to the scanner at once; their results are
// only logged.
void OnPowerSavingModeChange(Qorvane_Scanner* s);
void OnPowerSavingTimeChange(Qorvane_Scanner* s);
void OnPowerOffModeChange(Qorvane_Scanner* s);
void OnPowerOffTimeChange(Qorvane_Scanner* s);
// Titles, range and values of the two cache settings by the cache mode; between None
// and Memory Size the settings keep their values (clamped into the new range).
void UpdateCacheModeInfo(Qorvane_Scanner* s);
void OnCacheModeChange(Qorvane_Scanner* s);
void OnCacheModeSetting1Change(Qorvane_Scanner* s);
// A value set asks for it: use-default turns off. True when it did (the front end then
// reloads the options); back on, use-default keeps the value but the scan ignores it.
bool OnCacheValueChange(Qorvane_Scanner* s);
// Ejects paper when the feeder holds some; the status is logged, not returned.
void OnEjectPaper(Qorvane_Scanner* s);

// Scan start: the outputs wanted per side, from the colour mode and source.
void InitMultiStreamMode(Qorvane_Scanner* s);
// The source the scan will use: the automatic source becomes the feeder (duplex where
// the scanner can) when it holds paper, else the flatbed.
source_mode GetActualSourceMode(Qorvane_Scanner* s);
// Whether centre alignment applies: never on the flatbed.
bool GetActualCenterAlignmentMode(Qorvane_Scanner* s);

// The colour mode of a color_list entry; QV_GRAYSCALE when none matches.
color_mode match_color_mode(const Qorvane_Device* dev, const char* name);
// The mode of the source_list entry equal to name; QV_NORMAL when none is.
source_mode match_source_mode(const Qorvane_Device* dev, const char* name);
