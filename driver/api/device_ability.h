// The ability record of an opened scanner (DEVICEABILITY_VER200).
#pragma once

struct CScannerManagerScannerItem;

// With *ppAbility null the record and its five texts come from the memory table (each
// given back with QVMemFree) and the record is stored through ppAbility. Otherwise the
// caller's record is rewritten except its five text pointers, which must point at
// buffers large enough for the texts. 0, or -MOKU_ALLOCATE_MEMORY_FAILED with nothing stored.
long Inquiry2ToScannerDeviceAbility200(CScannerManagerScannerItem* pItem, void** ppAbility);
