// A driver library with the QV API, standing in for a model's driver. Its scan calls
// deliver the pages the test scripted through the caller's image call-back, from a
// thread of its own as the real driver's delivery thread does; QVStopScan joins it.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qv/qv_api.h"
#include "tests/backend/fakes/fake_hooks.h"

namespace {

// Hands out a heap copy of a record, as the driver's memory table would.
long HandOut(const char* call, const char* record, void** out)
{
    // An injected failure returns before *out is written, so the caller's pointer keeps the value
    // it had.
    const long rc = fake::Call(call);
    if (rc != 0)
        return rc;
    size_t size = 0;
    const void* bytes = fake::Record(record, &size);
    // Record sets the size to 0 when it finds no hook, and malloc(0) may return null; asking for
    // at least one byte still gives the caller a block that QVMemFree can release.
    void* copy = std::malloc(size ? size : 1);
    if (bytes)
        std::memcpy(copy, bytes, size);
    *out = copy;
    return 0;
}

// A plain pthread: std::thread would keep this library from unloading.
pthread_t g_delivery;
// Stays true after the thread has returned, until JoinDelivery collects it: a finished thread
// still has to be joined, and exactly once.
bool g_delivering = false;

struct DeliveryArgs {
    ImageBackFunc callBack;
    DWORD callerId;
    void* pHDevice;
};
// Filled by QVStartScan before it creates the thread. The previous thread is joined first, so none
// reads these fields while they change.
DeliveryArgs g_args;

// Waits for the page to run to its end and cancels nothing, so an image call-back that blocks also
// holds up the caller here. Clearing the flag lets a second call, such as QVStopJob after
// QVStopScan, pass straight through.
void JoinDelivery()
{
    if (g_delivering)
        pthread_join(g_delivery, nullptr);
    g_delivering = false;
}

// Thread body for one page: it takes one page from the hook and makes its image calls in order.
// Since the array is valid only until the next NextPage, the join at the top of QVStartScan also
// keeps it from being replaced during this loop.
void* Deliver(void*)
{
    const ImageBackFunc callBack = g_args.callBack;
    const DWORD callerId = g_args.callerId;
    void* pHDevice = g_args.pHDevice;
    const FakeDelivery* deliveries = nullptr;
    const size_t count = fake::NextPage(&deliveries);
    for (size_t i = 0; i < count; ++i) {
        const FakeDelivery& d = deliveries[i];
        STATUSLIST_VER200 list{};
        list.Version = 200;
        list.Size = sizeof list;
        for (int k = 0; k < 6; ++k)
            list.Status[k] = d.status[k];
        // The bytes are valid only during the call, as the driver's page buffer is.
        BYTE* bytes = nullptr;
        // A status-only call keeps the pointer null but passes d.size on unchanged. That size can
        // be 0xFFFFFFFF, so it must not be used for allocating or copying without data.
        if (d.data) {
            bytes = static_cast<BYTE*>(std::malloc(d.size ? d.size : 1));
            std::memcpy(bytes, d.data, d.size);
        }
        const long rc = callBack(callerId, pHDevice, bytes, d.size, d.lines, d.pixels, &list);
        std::free(bytes);
        // A non-zero answer from the call-back drops the rest of this page; the next scan asks for
        // a new page and does not resume here.
        if (rc != 0)
            break;
    }
    return nullptr;
}

}  // namespace

extern "C" {

long QVInitializeDriver(DWORD) { return fake::Call("QVInitializeDriver"); }

long QVTerminateDriver(DWORD)
{
    // The thread runs code of this library, so it must have ended before the caller unloads it.
    JoinDelivery();
    return fake::Call("QVTerminateDriver");
}

long QVInitializeDevice(DWORD, char*, void* pHDevice)
{
    const long rc = fake::Call("QVInitializeDevice");
    if (rc == 0)
        *static_cast<DWORD*>(pHDevice) = 1;
    return rc;
}

long QVTerminateDevice(DWORD, void*)
{
    JoinDelivery();
    return fake::Call("QVTerminateDevice");
}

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
    // Matches the malloc in HandOut. The block is released even if the test injected a failure for
    // this call.
    std::free(block);
    return fake::Call("QVMemFree");
}

long QVStopScan(DWORD, void*, long ctrl)
{
    // Joining before reporting puts the journal entry after the page's last image call.
    JoinDelivery();
    return fake::CallWith("QVStopScan", ctrl);
}

long QVStopJob(DWORD, void*)
{
    JoinDelivery();
    return fake::Call("QVStopJob");
}

long QVStartJob(DWORD, void*) { return fake::Call("QVStartJob"); }

long QVSensorStatus(DWORD, void*, long* pSensor, BYTE* pStatus, int itemType)
{
    const long rc = fake::Call("QVSensorStatus");
    // Only sensor 0 with item type 0 gets an answer; for other queries *pStatus is left untouched
    // although the result is 0.
    if (rc == 0 && *pSensor == 0 && itemType == 0)
        *pStatus = fake::FeederHasPaper() ? 1 : 0;
    return rc;
}

long QVSetParameter(DWORD, void*, void* parameter)
{
    // Copies a whole SCANPARAMETER_VER200, so the pointer must cover that many bytes. Recording
    // comes before the result, so a refused parameter can be inspected too.
    fake::RecordIn("parameter", parameter, sizeof(SCANPARAMETER_VER200));
    return fake::Call("QVSetParameter");
}

long QVSetGamma(DWORD, void*, BYTE* table, int size, int bits, int filter, int head)
{
    // The filter is part of the record name, so each table is kept separately: filter 2 is stored
    // as "gamma 2".
    char name[16];
    std::snprintf(name, sizeof name, "gamma %d", filter);
    fake::RecordIn(name, table, static_cast<size_t>(size));
    (void)bits;
    (void)head;
    return fake::CallWith("QVSetGamma", filter);
}

long QVStartScan(DWORD callerId, void* pHDevice, ImageBackFunc callBack, long)
{
    JoinDelivery();
    // With an injected failure no thread starts and no scripted page is used up.
    const long rc = fake::Call("QVStartScan");
    if (rc == 0) {
        g_args = {callBack, callerId, pHDevice};
        g_delivering = pthread_create(&g_delivery, nullptr, Deliver, nullptr) == 0;
    }
    return rc;
}

long QVRequestImageInfo(DWORD, void*, void** ppInfo)
{
    return HandOut("QVRequestImageInfo", "image_info", ppInfo);
}

long QVWriteNVMData(DWORD, void*, long tag, int, void*, int) { return fake::CallWith("QVWriteNVMData", tag); }

long QVReleasePaper(DWORD, void*, long direction, long, long)
{
    return fake::CallWith("QVReleasePaper", direction);
}

}  // extern "C"
