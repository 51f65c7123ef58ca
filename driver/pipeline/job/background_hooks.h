// The background raster calls of the job context that the I/O thread makes during its
// job set-up. They live with the device access; until a build links them, the
// references stay null and the I/O thread goes on without a background raster.
#pragma once

struct CScannerManagerScannerItem;

// Each returns 1; failures are absorbed inside.
extern int GetBackgroundToBuffer(CScannerManagerScannerItem* item) __attribute__((weak));
extern int CountingPaddingValues(CScannerManagerScannerItem* item) __attribute__((weak));
extern int ScanBackgroundToBuffer(CScannerManagerScannerItem* item) __attribute__((weak));
