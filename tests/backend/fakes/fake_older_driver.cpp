// A driver library of the older interface: no QVInitializeDriver. Its calls return
// non-zero for success and keep the last failure for GetLastStatusCode.
#include <cstring>

#include "backend/binding/older_driver_api.h"
#include "tests/backend/fakes/fake_hooks.h"

namespace {

long g_lastStatus = 0;

int Result(const char* name)
{
    const long rc = fake::Call(name);
    if (rc != 0) {
        g_lastStatus = rc;
        return 0;
    }
    return 1;
}

template <class T>
int Fill(const char* call, const char* record, T* out)
{
    if (!Result(call))
        return 0;
    size_t size = 0;
    const void* bytes = fake::Record(record, &size);
    if (bytes && size == sizeof(T))
        std::memcpy(out, bytes, sizeof(T));
    return 1;
}

}  // namespace

extern "C" {

int InitializeDriver() { return Result("InitializeDriver"); }

int InitializeScanner() { return Result("InitializeScanner"); }

int TerminateDriver() { return Result("TerminateDriver"); }

int GetScannerAbility(SCANNERABILITY*) { return Result("GetScannerAbility"); }

int GetScannerAbilityEx(SCANNERABILITYEX* ability)
{
    return Fill("GetScannerAbilityEx", "ability_ex", ability);
}

int GetLastStatusCode(int, long* code)
{
    *code = g_lastStatus;
    return 1;
}

int ReadNVMData(NVMDATA* data) { return Fill("ReadNVMData", "older_nvm", data); }

int GeneralOperation(int, int tag, int, int count, void* buffer)
{
    const long rc = fake::TagRead(static_cast<unsigned>(tag), buffer, static_cast<unsigned>(count));
    if (rc != 0) {
        g_lastStatus = rc;
        return 0;
    }
    return 1;
}

}  // extern "C"
