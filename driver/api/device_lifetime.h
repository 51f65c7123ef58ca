// First-time set-up and release of a device (inquiry, hardware image-process detection,
// default gamma tables), used by QVInitializeDevice and the device reset.
#pragma once

struct CScannerManagerScannerItem;

// 1 on success; 0 with lStatusCode set.
int InternalInitializeScanner(CScannerManagerScannerItem* pItem);
// Releases what the set-up made; 1, or 0 with lStatusCode set.
int InternalTerminateScanner(CScannerManagerScannerItem* pItem);
