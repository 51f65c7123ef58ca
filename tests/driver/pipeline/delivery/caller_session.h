// A caller of the QV API on the emulated scanner: opens the device, sets a request,
// starts a job and takes its pages through the image call-back, the way a scanning
// application does. The call-back runs on the driver's delivery thread and hands each
// page over under one mutex and condition.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "qv/qv_api.h"
#include "driver/support/status_codes.h"
#include "tests/emulator/emulator_control.h"

namespace delivery {

namespace emu = pelvox::emulator_control;

constexpr DWORD kCallerId = 0x00002468;

// The driver library's exports, bound by name from the built library as the backend
// binds them.
struct QvCalls {
    QVInitializeDriverProc InitializeDriver;
    QVTerminateDriverProc TerminateDriver;
    QVInitializeDeviceProc InitializeDevice;
    QVGetDeviceAbilityProc GetDeviceAbility;
    QVMemFreeProc MemFree;
    QVSetParameterProc SetParameter;
    QVStartJobProc StartJob;
    QVStopJobProc StopJob;
    QVStartScanProc StartScan;
    QVStopScanProc StopScan;
};

template <typename F>
bool Bind(void* pLibrary, F*& pFunction, const char* szName)
{
    pFunction = reinterpret_cast<F*>(dlsym(pLibrary, szName));
    return pFunction != nullptr;
}

// An export of the session's library, which DriverCalls has loaded; null if the build
// does not export it.
template <typename F>
F SessionCall(const char* szName)
{
    void* pLibrary = dlopen(QVLLD_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    return pLibrary ? reinterpret_cast<F>(dlsym(pLibrary, szName)) : nullptr;
}
#define QV(name) (SessionCall<name##Proc>(#name))

// Loads the stand-in libusb (into the global scope, so its control calls are found) and
// the driver library once per process.
inline const QvCalls* DriverCalls()
{
    static QvCalls calls{};
    static bool blBound = [] {
        if (!dlopen("libusb-1.0.so.0", RTLD_NOW | RTLD_GLOBAL) || !emu::Present()) return false;
        void* p = dlopen(QVLLD_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        return p && Bind(p, calls.InitializeDriver, "QVInitializeDriver") &&
               Bind(p, calls.TerminateDriver, "QVTerminateDriver") &&
               Bind(p, calls.InitializeDevice, "QVInitializeDevice") &&
               Bind(p, calls.GetDeviceAbility, "QVGetDeviceAbility") && Bind(p, calls.MemFree, "QVMemFree") &&
               Bind(p, calls.SetParameter, "QVSetParameter") && Bind(p, calls.StartJob, "QVStartJob") &&
               Bind(p, calls.StopJob, "QVStopJob") && Bind(p, calls.StartScan, "QVStartScan") &&
               Bind(p, calls.StopScan, "QVStopScan");
    }();
    return blBound ? &calls : nullptr;
}

inline SCANPARAMETER_VER200 Request(WORD wMethod, DWORD dwPixels, DWORD dwLines, BYTE bBits)
{
    SCANPARAMETER_VER200 p;
    std::memset(&p, 0, sizeof p);
    p.Version = 200;
    p.Size = sizeof p;
    p.BaseRes = 300;
    p.Width = dwPixels;
    p.Length = dwLines;
    p.XRes = p.YRes = 300;
    p.PixelNum = dwPixels;
    p.LineNum = dwLines;
    p.BitsPerPixel = bBits;
    p.BytesPerLine = dwPixels * bBits / 8;
    p.ScanMode = bBits == 24 ? 4 : 2;
    p.ScanMethod = wMethod;
    p.CtrlMode = 0x2;
    return p;
}

// What one call of the call-back reported beside its codes.
struct Delivery {
    bool blData;  // it carried a data pointer
    DWORD dwSize;
    long lLines;
    long lPixels;
};

struct Page {
    std::vector<BYTE> bytes;
    std::vector<Delivery> deliveries;
    std::vector<std::vector<long long>> lists;  // the codes of every delivery
    std::vector<long long> codes;               // all codes of the page, in order
    bool blEnded = false;
};

class CallerSession {
public:
    // Call-back results by delivery number of the job (from 1); 0 beyond.
    std::vector<std::pair<int, long>> results;
    // Codes that ride along with data in this job; any other non-zero code ends a page.
    // (A list alone cannot tell a multifeed message from a multifeed status.)
    std::vector<long long> messageCodes{-MOKU_MULTI_FEED, -MOKU_SKEW_ERROR, QV_STATUS_BLANK_PAGE};

    bool Open(const std::string& profile)
    {
        qv = DriverCalls();
        if (!qv || !emu::LoadProfile(profile)) return false;
        if (qv->InitializeDriver(kCallerId) != 0) return false;
        if (qv->InitializeDevice(kCallerId, nullptr, &dwHandle) != 0) return false;
        void* pAbility = nullptr;
        if (qv->GetDeviceAbility(kCallerId, &dwHandle, &pAbility) != 0) return false;
        qv->MemFree(kCallerId, pAbility);
        return true;
    }
    void Close()
    {
        if (qv) qv->TerminateDriver(kCallerId);
    }

    long SetParameter(SCANPARAMETER_VER200 request) { return qv->SetParameter(kCallerId, &dwHandle, &request); }
    long StartJob() { return qv->StartJob(kCallerId, &dwHandle); }
    long StopJob() { return qv->StopJob(kCallerId, &dwHandle); }

    // One page: QVStartScan, wait for its end in the call-back (or for the delivery to
    // stop), QVStopScan. Returns QVStartScan's result; the page lands in *pPage and
    // QVStopScan's result in *plStop.
    long ScanPage(long lBlockSize, Page* pPage, long* plStop, long lStopCtrl = 0)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            page = Page{};
        }
        const long lStart = qv->StartScan(kCallerId, &dwHandle, &OnImage, lBlockSize);
        if (lStart == 0) {
            std::unique_lock<std::mutex> lock(mutex);
            condition.wait_for(lock, std::chrono::seconds(30), [this] { return page.blEnded || blStopped; });
            blStopped = false;
        }
        *plStop = qv->StopScan(kCallerId, &dwHandle, lStopCtrl);
        std::lock_guard<std::mutex> lock(mutex);
        *pPage = page;
        return lStart;
    }

    // One page as a front end takes it: a segment that ends with the scanner's end of file
    // is stopped and the next one started, until the page ends. Returns the first failed
    // QVStartScan's result (0 when every segment started).
    long ScanWholePage(long lBlockSize, Page* pPage, long* plStop)
    {
        *pPage = Page{};
        for (;;) {
            Page segment;
            const long lStart = ScanPage(lBlockSize, &segment, plStop);
            pPage->bytes.insert(pPage->bytes.end(), segment.bytes.begin(), segment.bytes.end());
            pPage->deliveries.insert(pPage->deliveries.end(), segment.deliveries.begin(), segment.deliveries.end());
            pPage->lists.insert(pPage->lists.end(), segment.lists.begin(), segment.lists.end());
            pPage->codes.insert(pPage->codes.end(), segment.codes.begin(), segment.codes.end());
            pPage->blEnded = segment.blEnded;
            if (lStart != 0 || *plStop != 0 || segment.lists.empty()) return lStart;
            const std::vector<long long>& last = segment.lists.back();
            if (std::find(last.begin(), last.end(), QV_STATUS_END_OF_FILE) == last.end()) return 0;
        }
    }

    int nDeliveries = 0;

private:
    static long OnImage(DWORD dwCallerID, void* pHDevice, BYTE* pData, DWORD dwSize, long lLines, long lPixels,
                        STATUSLIST_VER200* pList)
    {
        CallerSession* pSelf = pCurrent;
        EXPECT_EQ(dwCallerID, kCallerId);
        EXPECT_EQ(pHDevice, &pSelf->dwHandle);
        std::lock_guard<std::mutex> lock(pSelf->mutex);
        Page& page = pSelf->page;
        if (pData && dwSize != 0xFFFFFFFF) page.bytes.insert(page.bytes.end(), pData, pData + dwSize);
        page.deliveries.push_back({pData != nullptr, dwSize, lLines, lPixels});
        std::vector<long long> codes;
        for (long long llCode : pList->Status)
            if (llCode) codes.push_back(llCode);
        page.lists.push_back(codes);
        page.codes.insert(page.codes.end(), codes.begin(), codes.end());
        for (long long llCode : codes)
            if (std::find(pSelf->messageCodes.begin(), pSelf->messageCodes.end(), llCode) == pSelf->messageCodes.end())
                page.blEnded = true;
        if (dwSize == 0xFFFFFFFF) page.blEnded = true;
        ++pSelf->nDeliveries;
        long lResult = 0;
        for (const auto& r : pSelf->results)
            if (r.first == pSelf->nDeliveries) lResult = r.second;
        if (lResult != 0) pSelf->blStopped = true;
        pSelf->condition.notify_all();
        return lResult;
    }

public:
    CallerSession() { pCurrent = this; }
    ~CallerSession() { pCurrent = nullptr; }

    static inline CallerSession* pCurrent = nullptr;
    const QvCalls* qv = nullptr;
    DWORD dwHandle = 0;
    std::mutex mutex;
    std::condition_variable condition;
    Page page;
    bool blStopped = false;
};

}  // namespace delivery
