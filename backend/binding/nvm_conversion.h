// NVM blocks arrive in version 100 or 200; the backend keeps version 200.
#pragma once

#include "qv/qv_api.h"

// Fills *out from the driver's block. A version 100 block keeps its CtrlID and its
// fields from PadScanCount to PowerOnTime, which follow in the same order in version
// 200; the roller counters and the rest stay zero. Any other version is copied as it is.
// The block is read no further than its Size field says (its header is always read):
// the bytes of the record past that are zero.
void ConvertNvmBlock(const void* block, NVMDATA_VER200* out);
