// The image a caller sends to the scanner to read it back processed: its description and
// bytes wait in the job context until the job start hands them to the device.
#pragma once

struct CScannerManagerScannerItem;

// Sends the held description and bytes when the job reads back and both are there,
// then frees the bytes. True when nothing failed; false with the I/O status recorded.
// Runs inside the job start's device lock.
bool SendPendingImage(CScannerManagerScannerItem* pItem);
