// The JPEG tables a job context starts with: the example tables of ITU-T T.81 Annex K
// (quantisation tables in natural row order, Huffman tables as DHT counts and values).
#pragma once

#include "qv/qv_types.h"

struct CScannerManagerScannerItem;

// Copies the default tables into the context's bDQT_* and bDHT_* members.
void CopyDefaultJpegTables(CScannerManagerScannerItem* pItem);
