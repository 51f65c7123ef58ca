// Job sizes: pages, transfers, delivery buffer and pipes.
#include "driver/job/job_sizing.h"

#include <algorithm>

#include "driver/support/debug_log.h"

DWORD Gcd32(DWORD a, DWORD b)
{
    while (b != 0) {
        const DWORD r = a % b;
        a = b;
        b = r;
    }
    return a;
}

DWORD Lcm32(DWORD a, DWORD b)
{
    const DWORD g = Gcd32(a, b);
    return g == 0 ? 0 : b * (a / g);
}

DWORD DeviceLineSize(const SCANPARAMETER_VER200& device)
{
    return device.BitsPerPixel * device.PixelNum / 8;
}

PipeMemorySettings ComputePipeMemorySettings(const SCANPARAMETER_VER200& application, bool blDuplex)
{
    PipeMemorySettings s;
    s.dwDivider = blDuplex ? 4 : 2;
    s.dwPageRangeMin = 2;
    s.dwPageRangeMax = 4;
    if (application.CacheMode != 0 || application.CacheSize == 0 || application.CacheSize > 0x20000000) {
        s.llHardLimit = 0x8000000;
        s.llDisableThreshold = 0x7F00000;
    } else {
        s.llHardLimit = blDuplex ? application.CacheSize / 2 : application.CacheSize;
        s.llDisableThreshold = s.llHardLimit > 0x100000 ? s.llHardLimit - 0x100000 : s.llHardLimit;
    }
    DbgPrintf(1, " BatchScan - PipeMemoryUsageDivider = %d", static_cast<int>(s.dwDivider));
    DbgPrintf(1, " BatchScan - PipeDiskModeHardLimit = %d", static_cast<int>(s.llHardLimit));
    DbgPrintf(1, " BatchScan - BatchScanPageRange = %d ~ %d ", static_cast<int>(s.dwPageRangeMin),
              static_cast<int>(s.dwPageRangeMax));
    DbgPrintf(1, " BatchScan - BatchScanDisableThreshold = %d", static_cast<int>(s.llDisableThreshold));
    return s;
}

PageSizes ComputePageSizes(const SCANPARAMETER_VER200& device, const SCANPARAMETER_VER200& application,
                           bool blBatchScan, bool blContinuousScan)
{
    const DWORD dwHigh = device.ScanMode >> 24;
    const bool blIRUVLayout = dwHigh == 8 || dwHigh == 10;
    const long long llPixels = device.PixelNum;
    const long long llLine = DeviceLineSize(device);
    PageSizes s;
    if (blBatchScan) {
        s.llDevicePage = s.llApplicationPage = 0x400000;
    } else if (blContinuousScan) {
        // Fourteen inches of lines.
        s.llDevicePage = blIRUVLayout ? device.YRes * llPixels * 14 * (device.BitsPerPixel / 8 + 1)
                                      : device.YRes * 14LL * llLine;
        s.llApplicationPage = s.llDevicePage;
    } else {
        s.llDevicePage = blIRUVLayout ? llPixels * device.LineNum * (device.BitsPerPixel / 8 + 1)
                                      : llLine * device.LineNum;
        s.llApplicationPage =
            static_cast<long long>(application.PixelNum * application.BitsPerPixel / 8) * application.LineNum;
    }
    return s;
}

namespace {

// The unit a read is a whole number of: lines of the line bound, or the JPEG size bound.
long long ReadUnit(const SCANPARAMETER_VER200& device, const TransferInput& in)
{
    const long long L = DeviceLineSize(device);
    const DWORD dwHigh = device.ScanMode >> 24;
    if (dwHigh == 1 || dwHigh == 2) return L * Lcm32(in.dwLineBoundary, 2);
    if (in.blDeviceJpeg) return in.dwJpegBoundary;
    return in.dwLineBoundary * L;
}

}  // namespace

const char* TransferPastTheSheet(const SCANPARAMETER_VER200& device, const TransferInput& in, long long llDevicePage,
                                 DWORD dwTransfer)
{
    if (in.blDeMuxDuplex && in.dwDeMuxUnit > llDevicePage)
        return "the device's de-multiplexing unit is longer than the page";
    const long long llCeiling = std::max<long long>({in.dwTransferSize, ReadUnit(device, in),
                                                     2 * (llDevicePage + ReadUnit(device, in))});
    if (dwTransfer > llCeiling) return "the device's line and de-multiplexing bounds make a transfer past both sides' pages";
    return nullptr;
}

bool ComputeTransferSizes(const SCANPARAMETER_VER200& device, const TransferInput& in, DWORD* pdwTransfer,
                          DWORD* pdwRead)
{
    const DWORD L = DeviceLineSize(device);
    DWORD T = in.dwTransferSize;
    DWORD U = static_cast<DWORD>(ReadUnit(device, in));
    if (L == 0 || T == 0 || U == 0) return false;
    DWORD W;
    if (device.ScanMethod == 4 && in.dwDuplexMode == 3) {
        if (in.blDuplexMode3DoubleUnit) {
            W = 2 * in.dwDeMuxUnit;
        } else {
            W = Lcm32(2 * in.dwDeMuxUnit, L);
            if (W != 0 && T > W) W = T / W * W;
        }
    } else {
        if (in.blDeMuxDuplex) U = Lcm32(2 * Lcm32(U, in.dwDeMuxUnit), L);
        if (U == 0) return false;
        W = T >= U ? T / U * U : U;
    }
    if (W == 0) return false;
    if (in.blDeMuxDuplex) T = std::max(T, 2 * in.dwDeMuxUnit);
    T = std::max(T, W);
    *pdwTransfer = T;
    *pdwRead = W;
    return true;
}

PipeSizes ComputePipeSizes(long long llDevicePage, long long llApplicationPage, DWORD dwTransfer, bool blPageMode,
                           bool blBatchScan, bool blDeMuxDuplex, const PipeMemorySettings& memory)
{
    PipeSizes s;
    if (llDevicePage <= kJobSizeLimit) {
        s.llIOMin = llDevicePage + 28 * (llDevicePage / dwTransfer) + 590;
        s.llReserve = llApplicationPage + llApplicationPage / 2;
    } else {
        s.llIOMin = s.llReserve = kJobSizeLimit;
    }
    if (blPageMode || blBatchScan) {
        s.llIOMax = std::max(s.llIOMin, s.llReserve);
    } else {
        DbgPrintf(1, " BatchScan - BatchScanCachePage = %d", static_cast<int>(memory.dwPageRangeMax));
        s.llIOMax = s.llIOMin * memory.dwPageRangeMax;
        if (blDeMuxDuplex) {
            s.llIOMax *= 2;
            s.llIOMin *= 2;
        }
        if (s.llIOMax > memory.llDisableThreshold) s.llIOMax = std::max(memory.llDisableThreshold, s.llIOMin);
    }
    s.llSmallMin = 12LL * dwTransfer + 336;
    s.llSmallMax = 20LL * dwTransfer + 560;
    return s;
}

void HoldTwoTransfers(PipeSizes* pSizes, DWORD dwTransfer)
{
    const long long llTwoPackets = 2 * (static_cast<long long>(dwTransfer) + 28);
    pSizes->llIOMin = std::max(pSizes->llIOMin, llTwoPackets);
    pSizes->llIOMax = std::max(pSizes->llIOMax, pSizes->llIOMin);
    pSizes->llReserve = std::max(pSizes->llReserve, llTwoPackets);
}
