// The guard around every call into the backend from outside: a SANE entry point and the
// image call-back the driver calls. No exception may leave one: the caller's C frames
// cannot pass it on and the process would end. Memory that ran out reads "Out of memory";
// anything else "Error during device I/O".
#pragma once

#include <sane/sane.h>

#include <new>

template <typename Steps>
SANE_Status GuardedStatus(Steps&& steps) noexcept
{
    try {
        return steps();
    } catch (const std::bad_alloc&) {
        return SANE_STATUS_NO_MEM;
    } catch (...) {
        return SANE_STATUS_IO_ERROR;
    }
}

// For the calls that answer no status: their failure is dropped, returning `failed`.
template <typename Result, typename Steps>
Result Guarded(Result failed, Steps&& steps) noexcept
{
    try {
        return steps();
    } catch (...) {
        return failed;
    }
}
