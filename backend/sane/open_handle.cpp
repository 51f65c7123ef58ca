// The open scanner's handle (see open_handle.h).
#include "backend/sane/open_handle.h"

#include <atomic>
#include <cstdint>

namespace {

// Handles count up from here; 0 is no handle. A 64-bit count does not come round.
std::atomic<uintptr_t> g_lastIssued{0x5A0000};
std::atomic<uintptr_t> g_openHandle{0};
std::atomic<Qorvane_Scanner*> g_openScanner{nullptr};

}  // namespace

SANE_Handle IssueHandle(Qorvane_Scanner* s)
{
    const uintptr_t handle = g_lastIssued.fetch_add(0x10) + 0x10;
    g_openScanner.store(s);
    g_openHandle.store(handle);
    return reinterpret_cast<SANE_Handle>(handle);
}

Qorvane_Scanner* ScannerOfHandle(SANE_Handle handle)
{
    const uintptr_t open = g_openHandle.load();
    if (open == 0 || reinterpret_cast<uintptr_t>(handle) != open)
        return nullptr;
    return g_openScanner.load();
}

void RetireHandle()
{
    g_openHandle.store(0);
    g_openScanner.store(nullptr);
}
