// The image call-back given to QVStartScan. It runs on the driver's delivery thread
// (one thread a page, never two at once), copies each delivery into the open
// scanner's page buffer, records the delivery's status, and wakes sane_start, which
// waits (scan_cancel.h) until bXferDone is set. Everything it shares with the front
// end's thread (the page buffer, pData, nJpegRecvSize, lXferStatus, bXferDone) is
// written under g_Mutex.
#pragma once

#include <cstdint>

#include "qv/qv_api.h"

// The status a page that did not fit its buffer, or a JPEG page that could not be
// decoded, ends with (SANE_STATUS_IO_ERROR).
constexpr int64_t kXferFailure = -2999;
// The status a page whose step ran out of memory ends with (SANE_STATUS_NO_MEM).
constexpr int64_t kXferNoMemory = -2006;
constexpr int64_t kEndOfPage = -2022;
constexpr int64_t kEndOfPiece = -2038;
constexpr int64_t kEndOfScan = -2045;

// Appends the bytes (never beyond the page buffer; a status-only call, ptr null or
// size 0xFFFFFFFF, copies nothing), decodes a finished JPEG page in place, stores the
// status and signals. Returns the status it stored: 0 lets the driver go on, anything
// else stops the page's delivery.
long GetXferImage(DWORD APID, void* HDevice, BYTE* ptr, DWORD size, long lines, long pixels,
                  STATUSLIST_VER200* pStatusList);

// The delivery's status: the last code of the list's leading run of non-zero entries,
// an end of scan read as the end of page it also is.
int64_t DeliveryStatus(const STATUSLIST_VER200* pStatusList);
