// Internal operations of the scan control calls that job start, the general operations
// and the background capture share.
#pragma once

#include "driver/api/job_context.h"
#include "driver/device/models/scanner.h"
#include "qv/qv_types.h"

// Copy a version-200 caller record into the driver's union; 1, or 0 with "Not support
// version = %d" for any other version (the union is then unchanged).
int TransToUnionScanParameter(SCANPARAMETER_UNION* pUnion, const void* pRecord);
int TransToUnionHWImageProcParm(HWIMAGEPROCPARAMETER_UNION* pUnion, const void* pRecord);

// Stores one gamma table of dwSize bytes (the stored channel length) for a head (0 both,
// 1 front, 2 rear) and a filter (0 all three colour channels). Between jobs a different
// table is copied in and the background raster is marked stale; during a job it is only
// compared. 0, or -MOKU_PARAMETER_CHECK_ERROR for a head above 2 or a filter above 3.
long IntenalSetGamma(CScannerManagerScannerItem* pItem, const BYTE* pTable, int size, int bits,
                     int filter, int head);

// Marks a cancel for the running job and wakes an I/O thread that waits for the next page.
void DoCancel(CScannerManagerScannerItem* pItem);
