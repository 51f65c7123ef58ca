// Raw A4 300-dpi colour pages from the emulated scanner through the driver library to a
// C call-back that copies each piece into the caller's page buffer, simplex and duplex,
// beside a plain memory copy of the same bytes in the same run.
//
// A job is a stack of 50 sheets, asked for as the backend asks by default: block size 0
// (the driver picks the pieces) and no cache limit (each I/O pipe may read up to four
// pages ahead of a slow caller).
//
// What is timed: QVStartScan to the page's last call-back and QVStopScan, for every page of
// a job. Job set-up and end are not timed. The emulator renders in this process; its pages
// are rendered once, by an untimed job before the timed ones that also checks the delivered
// bytes, and served from its render cache afterwards, just as the baseline's source page is
// made before its loop. Before each timed job the heap is trimmed, so the job maps its own
// buffers afresh as a first job would, and its peak memory (the process's peak resident set
// during the job above its resident set before it) counts them; it also counts the
// emulator's transfer buffers. Counters: pages and bytes per second, job peak MiB.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "qv/qv_api.h"
#include "tests/emulator/emulator_control.h"
#include "tests/pages/page_render.h"

namespace {

namespace emu = pelvox::emulator_control;

constexpr DWORD kCallerId = 0x1357;
constexpr DWORD kPixels = 2480, kLines = 3508, kBytesPerLine = kPixels * 3;
constexpr size_t kPageBytes = size_t{kBytesPerLine} * kLines;
constexpr int kSheetsPerJob = 50;

struct Driver {
    QVInitializeDriverProc InitializeDriver;
    QVTerminateDriverProc TerminateDriver;
    QVInitializeDeviceProc InitializeDevice;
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

const Driver* LoadDriver()
{
    static Driver d{};
    static bool blBound = [] {
        if (!dlopen("libusb-1.0.so.0", RTLD_NOW | RTLD_GLOBAL) || !emu::Present()) return false;
        void* p = dlopen(QVLLD_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        return p && Bind(p, d.InitializeDriver, "QVInitializeDriver") && Bind(p, d.TerminateDriver, "QVTerminateDriver") &&
               Bind(p, d.InitializeDevice, "QVInitializeDevice") && Bind(p, d.SetParameter, "QVSetParameter") &&
               Bind(p, d.StartJob, "QVStartJob") && Bind(p, d.StopJob, "QVStopJob") &&
               Bind(p, d.StartScan, "QVStartScan") && Bind(p, d.StopScan, "QVStopScan");
    }();
    return blBound ? &d : nullptr;
}

// The caller's side: the page buffer and the hand-over from the delivery thread.
struct Receiver {
    std::vector<BYTE> page = std::vector<BYTE>(kPageBytes);
    size_t nFilled = 0;
    bool blEnded = false;
    std::mutex mutex;
    std::condition_variable condition;
} receiver;

extern "C" long OnImage(DWORD, void*, BYTE* pData, DWORD dwSize, long, long, STATUSLIST_VER200* pList)
{
    std::lock_guard<std::mutex> lock(receiver.mutex);
    if (pData && dwSize != 0xFFFFFFFF) {
        const size_t n = std::min<size_t>(dwSize, receiver.page.size() - receiver.nFilled);
        std::memcpy(receiver.page.data() + receiver.nFilled, pData, n);
        receiver.nFilled += n;
    }
    if (pList->Status[0] != 0 || dwSize == 0xFFFFFFFF) receiver.blEnded = true;
    receiver.condition.notify_all();
    return 0;
}

long ResidentKiB(const char* pszKey)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(pszKey, 0) == 0) return std::stol(line.substr(std::strlen(pszKey)));
    return 0;
}

void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

int PagesPerJob(bool blDuplex)
{
    return blDuplex ? 2 * kSheetsPerJob : kSheetsPerJob;
}

SCANPARAMETER_VER200 PageRequest(bool blDuplex)
{
    SCANPARAMETER_VER200 request;
    std::memset(&request, 0, sizeof request);
    request.Version = 200;
    request.Size = sizeof request;
    request.BaseRes = request.XRes = request.YRes = 300;
    request.Width = request.PixelNum = kPixels;
    request.Length = request.LineNum = kLines;
    request.BitsPerPixel = 24;
    request.BytesPerLine = kBytesPerLine;
    request.ScanMode = 4;
    request.ScanMethod = blDuplex ? 4 : 1;
    request.CtrlMode = 0x2;
    return request;
}

std::string JobProfile(bool blDuplex)
{
    return std::string("device serial=PVXB\nsheets count=") + std::to_string(kSheetsPerJob) +
           (blDuplex ? " sides=duplex" : " sides=simplex") + " front=gradient rear=gradient\n";
}

bool StartJob(const Driver* d, bool blDuplex, DWORD* pdwHandle)
{
    SCANPARAMETER_VER200 request = PageRequest(blDuplex);
    // The emulator keeps its exchange log in memory for tests; emptied, it keeps its room,
    // so it does not grow into the next job's peak.
    emu::ClearLog();
    return emu::LoadProfile(JobProfile(blDuplex)) && d->InitializeDriver(kCallerId) == 0 &&
           d->InitializeDevice(kCallerId, nullptr, pdwHandle) == 0 &&
           d->SetParameter(kCallerId, pdwHandle, &request) == 0 && d->StartJob(kCallerId, pdwHandle) == 0;
}

void EndJob(const Driver* d, DWORD* pdwHandle)
{
    d->StopJob(kCallerId, pdwHandle);
    d->TerminateDriver(kCallerId);
}

// Every page of the job, each received whole into the caller's page buffer. False when a
// scan could not start.
bool ScanPages(const Driver* d, int nPages, DWORD* pdwHandle, const std::vector<BYTE>* pExpected)
{
    for (int nPage = 0; nPage < nPages; ++nPage) {
        {
            std::lock_guard<std::mutex> lock(receiver.mutex);
            receiver.nFilled = 0;
            receiver.blEnded = false;
        }
        if (d->StartScan(kCallerId, pdwHandle, &OnImage, 0) != 0) return false;
        {
            std::unique_lock<std::mutex> lock(receiver.mutex);
            receiver.condition.wait(lock, [] { return receiver.blEnded; });
        }
        d->StopScan(kCallerId, pdwHandle, 0);
        if (pExpected && (receiver.nFilled != pExpected->size() || receiver.page != *pExpected)) return false;
    }
    return true;
}

void DriverPages(benchmark::State& state)
{
    const bool blDuplex = state.range(0) != 0;
    const int nPages = PagesPerJob(blDuplex);
    const Driver* d = LoadDriver();
    if (!d) {
        state.SkipWithError("driver or stand-in libusb not loaded");
        return;
    }
    // The untimed job: renders the emulator's pages and checks every delivered byte.
    const std::vector<BYTE> expected = pelvox::pages::RenderPage(
        pelvox::pages::ContentChoice{pelvox::pages::ContentKind::kGradient, {}, 0, 0},
        pelvox::pages::Geometry{kPixels, kLines, 24, 300}, 1, 0);
    DWORD dwHandle = 0;
    if (!StartJob(d, blDuplex, &dwHandle)) {
        state.SkipWithError("job set-up failed");
        return;
    }
    const bool blExact = ScanPages(d, nPages, &dwHandle, &expected);
    EndJob(d, &dwHandle);
    if (!blExact) {
        state.SkipWithError("pages not delivered byte for byte");
        return;
    }
    double peakMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        if (!StartJob(d, blDuplex, &dwHandle)) {
            state.SkipWithError("job set-up failed");
            return;
        }
        ResetPeakResident();
        const long lBefore = ResidentKiB("VmRSS:");
        state.ResumeTiming();
        if (!ScanPages(d, nPages, &dwHandle, nullptr)) {
            state.SkipWithError("QVStartScan failed");
            return;
        }
        state.PauseTiming();
        peakMiB = std::max(peakMiB, (ResidentKiB("VmHWM:") - lBefore) / 1024.0);
        EndJob(d, &dwHandle);
        state.ResumeTiming();
    }
    state.counters["pages/s"] = benchmark::Counter(double(state.iterations()) * nPages, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * nPages * int64_t(kPageBytes));
    state.counters["job peak MiB"] = peakMiB;
    state.counters["limit MiB"] = 3.0 * kPageBytes / (1 << 20) + 32;
}

// The same bytes moved by one plain copy per page.
void MemcpyBaseline(benchmark::State& state)
{
    std::vector<BYTE> source(kPageBytes, 0x5A), target(kPageBytes);
    for (auto _ : state) {
        for (int nPage = 0; nPage < kSheetsPerJob; ++nPage) {
            std::memcpy(target.data(), source.data(), kPageBytes);
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
        }
    }
    state.counters["pages/s"] = benchmark::Counter(double(state.iterations()) * kSheetsPerJob, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSheetsPerJob * int64_t(kPageBytes));
}

BENCHMARK(DriverPages)->ArgName("duplex")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MemcpyBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
