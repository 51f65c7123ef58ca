// The common frame of the exported QV functions: the process-wide driver state, the
// look-up of a device's job context by the caller's handle, and the guard that keeps
// every failure inside the function's result.
#pragma once

#include <new>

#include "driver/api/scanner_manager.h"
#include "driver/support/status_codes.h"
#include "qv/qv_types.h"

// The scanner manager, from QVInitializeDriver to QVTerminateDriver.
extern CScannerManager* pManager;

// The handle value that pHDevice points at; 0 for a null pointer.
DWORD HandleValue(const void* pHDevice);
// The job context of that handle; null without a driver, a handle pointer or a context.
// Takes no lock.
CScannerManagerScannerItem* FindJobContext(const void* pHDevice);

// Runs an export's steps so that no failure leaves it other than through its result:
// memory exhaustion gives -MOKU_ALLOCATE_MEMORY_FAILED, anything else -MOKU_SYSTEM_ERROR.
template <typename Steps>
long RunExportSteps(Steps&& steps)
{
    try {
        return steps();
    } catch (const std::bad_alloc&) {
        return -MOKU_ALLOCATE_MEMORY_FAILED;
    } catch (...) {
        return -MOKU_SYSTEM_ERROR;
    }
}
