// Job sizes: pages, transfers, delivery buffer and pipes.
#include "driver/job/job_sizing.h"

#include <algorithm>

#include "driver/support/debug_log.h"

// Marks a result that no longer fits. The arithmetic here passes the mark on, so a caller can
// chain several steps and test Past() once at the end.
JobSize JobSize::PastBound()
{
    JobSize s;
    s.past_ = true;
    return s;
}

JobSize JobSize::operator*(JobSize o) const
{
    uint64_t v = 0;
    // The past test comes first, so a past size times 0 stays past and does not turn into a valid
    // 0.
    if (past_ || o.past_ || __builtin_mul_overflow(value_, o.value_, &v)) return PastBound();
    return JobSize(v);
}

JobSize JobSize::operator+(JobSize o) const
{
    uint64_t v = 0;
    if (past_ || o.past_ || __builtin_add_overflow(value_, o.value_, &v)) return PastBound();
    return JobSize(v);
}

JobSize JobSize::Lcm(JobSize o) const
{
    if (past_ || o.past_) return PastBound();
    uint64_t a = value_, b = o.value_;
    // Euclid's algorithm leaves the greatest common divisor in a. For 6 and 4 the pairs run (6,4),
    // (4,2), (2,0), so a is 2 and the result is 6 / 2 * 4 = 12. Dividing before multiplying avoids
    // an overflow when the result itself fits. If either size is 0 the result is 0.
    while (b != 0) {
        const uint64_t r = a % b;
        a = b;
        b = r;
    }
    return a == 0 ? JobSize(0) : JobSize(value_ / a) * o;
}

JobSize JobSize::FloorTo(JobSize unit) const
{
    if (past_ || unit.past_) return PastBound();
    // Rounds down to a whole number of units: 100 with a unit of 30 gives 90. A unit of 0 gives 0
    // instead of a division by zero, which callers catch with Zero().
    return unit.value_ == 0 ? JobSize(0) : JobSize(value_ / unit.value_ * unit.value_);
}

JobSize JobSize::Max(JobSize o) const
{
    return o > *this ? o : *this;
}

JobSize DeviceLineBytes(const SCANPARAMETER_VER200& device)
{
    // The whole line is multiplied out in bits before the division, and a partial last byte is
    // dropped: 2550 pixels at 1 bit give 318 bytes.
    const JobSize bits = JobSize(device.BitsPerPixel) * JobSize(device.PixelNum);
    return bits.Past() ? bits : JobSize(bits.Value() / 8);
}

DWORD DeviceLineSize(const SCANPARAMETER_VER200& device)
{
    const JobSize line = DeviceLineBytes(device);
    return line.Within(UINT32_MAX) ? static_cast<DWORD>(line.Value()) : 0;
}

PipeMemorySettings ComputePipeMemorySettings(const SCANPARAMETER_VER200& application, bool blDuplex)
{
    PipeMemorySettings s;
    s.dwDivider = blDuplex ? 4 : 2;
    s.dwPageRangeMin = 2;
    s.dwPageRangeMax = 4;
    // The application's cache size counts only with CacheMode 0 and a size from 1 to 0x20000000.
    // Otherwise the limit is 128 MiB and the threshold 1 MiB below it.
    if (application.CacheMode != 0 || application.CacheSize == 0 || application.CacheSize > 0x20000000) {
        s.llHardLimit = 0x8000000;
        s.llDisableThreshold = 0x7F00000;
    } else {
        s.llHardLimit = blDuplex ? application.CacheSize / 2 : application.CacheSize;
        // The threshold stays 1 MiB under the limit, unless that would make it zero or negative. A
        // duplex cache of 64 MiB gives a limit of 32 MiB and a threshold of 31 MiB; one of 1 MiB
        // gives 512 KiB for both.
        s.llDisableThreshold = s.llHardLimit > 0x100000 ? s.llHardLimit - 0x100000 : s.llHardLimit;
    }
    DbgPrintf(1, " BatchScan - PipeMemoryUsageDivider = %d", static_cast<int>(s.dwDivider));
    DbgPrintf(1, " BatchScan - PipeDiskModeHardLimit = %d", static_cast<int>(s.llHardLimit));
    DbgPrintf(1, " BatchScan - BatchScanPageRange = %d ~ %d ", static_cast<int>(s.dwPageRangeMin),
              static_cast<int>(s.dwPageRangeMax));
    DbgPrintf(1, " BatchScan - BatchScanDisableThreshold = %d", static_cast<int>(s.llDisableThreshold));
    return s;
}

const char* ComputePageSizes(const SCANPARAMETER_VER200& device, const SCANPARAMETER_VER200& application,
                             bool blBatchScan, bool blContinuousScan, PageSizes* pSizes)
{
    const DWORD dwHigh = device.ScanMode >> 24;
    const bool blIRUVLayout = dwHigh == 8 || dwHigh == 10;
    const JobSize pixels = device.PixelNum;
    const JobSize line = DeviceLineBytes(device);
    // The IR and UV planes ride along with each pixel.
    const JobSize iruvPixel = JobSize(device.BitsPerPixel / 8 + 1);
    JobSize devicePage, applicationPage;
    if (blBatchScan) {
        devicePage = applicationPage = 0x400000;
    } else if (blContinuousScan) {
        // Fourteen inches of lines.
        const JobSize inches = JobSize(device.YRes) * JobSize(14);
        // LineNum plays no part in a continuous scan. At a YRes of 300 the page is 4200 lines, so
        // with lines of 7650 bytes it takes 32,130,000 bytes.
        devicePage = blIRUVLayout ? inches * pixels * iruvPixel : inches * line;
        applicationPage = devicePage;
    } else {
        devicePage = blIRUVLayout ? pixels * JobSize(device.LineNum) * iruvPixel : line * JobSize(device.LineNum);
        const JobSize bits = JobSize(application.PixelNum) * JobSize(application.BitsPerPixel);
        // Each line is rounded down to whole bytes before it is multiplied by the line count, as
        // in DeviceLineBytes.
        applicationPage = (bits.Past() ? bits : JobSize(bits.Value() / 8)) * JobSize(application.LineNum);
    }
    // One test covers every product above. On failure the reason is returned and *pSizes is left
    // untouched.
    if (devicePage.Past() || applicationPage.Past()) return "the page is past any size a job holds";
    pSizes->llDevicePage = static_cast<long long>(devicePage.Value());
    pSizes->llApplicationPage = static_cast<long long>(applicationPage.Value());
    return nullptr;
}

JobSize DeMuxUnitBytes(bool blLines, DWORD dwUnit, const SCANPARAMETER_VER200& device)
{
    return blLines ? JobSize(dwUnit) * DeviceLineBytes(device) : JobSize(dwUnit);
}

namespace {

// The unit a read is a whole number of: lines of the line bound, or the JPEG size bound.
JobSize ReadUnit(const SCANPARAMETER_VER200& device, const TransferInput& in)
{
    const JobSize L = DeviceLineBytes(device);
    const DWORD dwHigh = device.ScanMode >> 24;
    // These modes need an even number of lines: a boundary of 3 becomes 6, while 4 stays 4. They
    // are tested before the JPEG case and so take precedence over it.
    if (dwHigh == 1 || dwHigh == 2) return L * JobSize(in.dwLineBoundary).Lcm(2);
    if (in.blDeviceJpeg) return in.dwJpegBoundary;
    return JobSize(in.dwLineBoundary) * L;
}

}  // namespace

const char* TransferPastTheSheet(const SCANPARAMETER_VER200& device, const TransferInput& in, long long llDevicePage,
                                 JobSize transfer)
{
    const JobSize page = static_cast<uint64_t>(std::max(0LL, llDevicePage));
    if (in.blDeMuxDuplex && in.deMuxUnit > page) return "the device's de-multiplexing unit is longer than the page";
    const JobSize unit = ReadUnit(device, in);
    // The ceiling is the largest of the requested transfer, one read unit, and two sides' pages
    // with a unit of slack each. A page of 1,000,000 and a unit of 10,000 bytes allow 2,020,000.
    const JobSize ceiling = JobSize(in.dwTransferSize).Max(unit).Max(JobSize(2) * (page + unit));
    if (transfer > ceiling) return "the device's line and de-multiplexing bounds make a transfer past both sides' pages";
    if (!transfer.Within(kTransferBound)) return "the device's bounds make a transfer past what one read carries";
    return nullptr;
}

const char* ComputeTransferSizes(const SCANPARAMETER_VER200& device, const TransferInput& in, TransferSizes* pSizes)
{
    const JobSize L = DeviceLineBytes(device);
    JobSize T = in.dwTransferSize;
    JobSize U = ReadUnit(device, in);
    if (L.Zero() || T.Zero() || U.Zero()) return "a line, transfer or read unit of 0 bytes";
    const JobSize pair = JobSize(2) * in.deMuxUnit;
    JobSize W;
    if (device.ScanMethod == 4 && in.dwDuplexMode == 3) {
        if (in.blDuplexMode3DoubleUnit) {
            W = pair;
        } else {
            // The read must hold whole front and rear unit pairs and whole lines. With a unit of
            // 4096 and lines of 2560 bytes, the pair is 8192 and W is 40960; a transfer of 262144
            // then raises W to six of these, 245760.
            W = pair.Lcm(L);
            if (!W.Zero() && T > W) W = T.FloorTo(W);
        }
    } else {
        if (in.blDeMuxDuplex) U = (JobSize(2) * U.Lcm(in.deMuxUnit)).Lcm(L);
        if (U.Zero()) return "a de-multiplexing unit of 0 bytes";
        // A unit larger than the transfer is read singly, and the transfer grows to it below.
        // Otherwise the read is the largest multiple that fits: a unit of 40800 in 262144 gives
        // 244800.
        W = U > T ? U : T.FloorTo(U);
    }
    if (W.Zero()) return "a read of 0 bytes";
    if (in.blDeMuxDuplex) T = T.Max(pair);
    // Keeps the read from exceeding the transfer, whichever branch set W.
    T = T.Max(W);
    if (T.Past()) return "the device's bounds make a transfer past any size a job holds";
    pSizes->transfer = T;
    pSizes->read = W;
    return nullptr;
}

PipeSizes ComputePipeSizes(long long llDevicePage, long long llApplicationPage, DWORD dwTransfer, bool blPageMode,
                           bool blBatchScan, bool blDeMuxDuplex, const PipeMemorySettings& memory)
{
    PipeSizes s;
    if (llDevicePage <= kJobSizeLimit) {
        // Adds 28 bytes for each full transfer in the page: 1,000,000 bytes in transfers of 262144
        // give 1,000,000 + 3 * 28 + 590 = 1,000,674. dwTransfer must not be 0.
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
        // The threshold caps the maximum but never pushes it below the minimum. With a threshold
        // of 127 MiB, a range of 40 to 160 MiB ends at 127, while a minimum of 130 MiB makes the
        // maximum 130.
        if (s.llIOMax > memory.llDisableThreshold) s.llIOMax = std::max(memory.llDisableThreshold, s.llIOMin);
    }
    // Room for 12 to 20 packets of one transfer plus 28 bytes each: 12 * 28 = 336 and 20 * 28 =
    // 560.
    s.llSmallMin = 12LL * dwTransfer + 336;
    s.llSmallMax = 20LL * dwTransfer + 560;
    return s;
}

void HoldTwoTransfers(PipeSizes* pSizes, DWORD dwTransfer)
{
    const long long llTwoPackets = 2 * (static_cast<long long>(dwTransfer) + 28);
    pSizes->llIOMin = std::max(pSizes->llIOMin, llTwoPackets);
    // Uses the minimum just raised, so the maximum cannot end up below it. For a transfer of
    // 65536, both are at least 2 * 65564 = 131128.
    pSizes->llIOMax = std::max(pSizes->llIOMax, pSizes->llIOMin);
    pSizes->llReserve = std::max(pSizes->llReserve, llTwoPackets);
}
