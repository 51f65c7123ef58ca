// Background raster capture: before a feeder scan the driver reads a few lines of the
// scanner's backing plate, turns them into the application's format with the model's
// background stages, and derives from them (or, without a raster, from the gamma table)
// the padding value that later stages fill areas outside the document with.
//
// All of them run on the I/O thread during its job set-up, except DoClearBackground,
// which drops the raster a device keeps.
#pragma once

#include "driver/device/models/background_raster.h"

struct CScannerManagerScannerItem;

// Reads the raster of the front and (duplex) rear side with the I/O object, unless the
// one held was read for the same application resolution, mode, method, background lines
// and pixels; runs it through the model's background stage lists. Returns 0 when a read
// of the device failed (the I/O object holds its status), else 1. A failed read or stage
// set-up leaves a zero raster marked by dwBackgroundState, memory exhaustion leaves none;
// the padding then comes from the gamma table. Sets the job's background-ready event in
// every case.
int GetBackgroundToBuffer(CScannerManagerScannerItem* pItem);

// The six padding bytes (front channels, then rear) from the raster's first line, or
// from the gamma table at level 220 without a raster that was read whole. Returns 1.
int CountingPaddingValues(CScannerManagerScannerItem* pItem);

// The hook of a scanner-driven background scan: nothing to do. Returns 1.
int ScanBackgroundToBuffer(CScannerManagerScannerItem* pItem);

// Drops the raster: the next GetBackgroundToBuffer reads again.
void DoClearBackground(CScannerManagerScannerItem* pItem);

// Sets the job's background-ready event and wakes a waiter that asked for it; the I/O
// thread's exception path sets it too.
void SetBackgroundReady(CScannerManagerScannerItem* pItem);
