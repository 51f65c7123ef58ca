// A driver library with the QV API, standing in for a model's driver.
#include <cstdlib>
#include <cstring>

#include "driver/api/qv_api.h"
#include "tests/backend/fakes/fake_hooks.h"

namespace {

// Hands out a heap copy of a record, as the driver's memory table would.
long HandOut(const char* call, const char* record, void** out)
{
    const long rc = fake::Call(call);
    if (rc != 0)
        return rc;
    size_t size = 0;
    const void* bytes = fake::Record(record, &size);
    void* copy = std::malloc(size ? size : 1);
    if (bytes)
        std::memcpy(copy, bytes, size);
    *out = copy;
    return 0;
}

}  // namespace

extern "C" {

long QVInitializeDriver(DWORD) { return fake::Call("QVInitializeDriver"); }

long QVTerminateDriver(DWORD) { return fake::Call("QVTerminateDriver"); }

long QVInitializeDevice(DWORD, char*, void* pHDevice)
{
    const long rc = fake::Call("QVInitializeDevice");
    if (rc == 0)
        *static_cast<DWORD*>(pHDevice) = 1;
    return rc;
}

long QVTerminateDevice(DWORD, void*) { return fake::Call("QVTerminateDevice"); }

long QVGetDeviceAbility(DWORD, void*, void** ppAbility)
{
    return HandOut("QVGetDeviceAbility", "ability", ppAbility);
}

long QVReadNVMData(DWORD, void*, void** ppData, int)
{
    return HandOut("QVReadNVMData", "nvm", ppData);
}

long QVGeneralOperation(DWORD, void*, BYTE, DWORD tag, DDS_DATA_TYPE, DWORD count, void* buffer)
{
    return fake::TagRead(tag, buffer, count);
}

long QVMemFree(DWORD, void* block)
{
    std::free(block);
    return fake::Call("QVMemFree");
}

long QVStopScan(DWORD, void*, long) { return fake::Call("QVStopScan"); }

long QVStopJob(DWORD, void*) { return fake::Call("QVStopJob"); }

}  // extern "C"
