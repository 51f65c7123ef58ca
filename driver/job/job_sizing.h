// The sizes of a scan job: the device and application page, the device transfer and read
// sizes, the delivery buffer, the pipe memory settings and the pipe sizes. Pure
// arithmetic on the scan parameters, so job start can be checked without a device.
#pragma once

#include "qv/qv_api.h"
#include "qv/qv_types.h"

#include <cstdint>

constexpr long long kJobSizeLimit = 150000000000LL;  // bytes of one page at most
constexpr long long kAPBufferCap = 0x3200000;        // 50 MiB delivery buffer
// The most one transfer may carry: a read's length, a packet's size and a pipe's room for
// one with its header are 32-bit words and ints.
constexpr uint64_t kTransferBound = 0x7FFFFFF0;

// A size of the job worked out from the device's answers, in 64 bits. A product or least
// common multiple past kSizeBound, or made of a size already past it, stays past it: a
// size the device's words push past its bound is refused, never wrapped into one that
// passes.
class JobSize {
public:
    static constexpr uint64_t kSizeBound = uint64_t(1) << 62;

    constexpr JobSize(uint64_t v = 0) : value_(v), past_(v > kSizeBound) {}

    JobSize operator*(JobSize o) const;
    JobSize operator+(JobSize o) const;
    JobSize Lcm(JobSize o) const;        // 0 when either is 0
    JobSize FloorTo(JobSize unit) const;  // the largest multiple of unit not above it
    JobSize Max(JobSize o) const;

    bool Past() const { return past_; }
    bool Zero() const { return !past_ && value_ == 0; }
    bool Within(uint64_t bound) const { return !past_ && value_ <= bound; }
    bool operator>(JobSize o) const { return past_ ? !o.past_ : !o.past_ && value_ > o.value_; }
    // The size; past the bound: the bound and one.
    uint64_t Value() const { return past_ ? kSizeBound + 1 : value_; }

private:
    static JobSize PastBound();
    uint64_t value_;
    bool past_;
};

// The device line size L: BitsPerPixel x PixelNum / 8.
JobSize DeviceLineBytes(const SCANPARAMETER_VER200& device);
// The same as a word; 0 when it is past one (a line of 4 GB is no scan).
DWORD DeviceLineSize(const SCANPARAMETER_VER200& device);

// Pipe memory settings from the application's cache mode and size.
struct PipeMemorySettings {
    DWORD dwDivider;
    long long llHardLimit;
    DWORD dwPageRangeMin;
    DWORD dwPageRangeMax;
    long long llDisableThreshold;
};
PipeMemorySettings ComputePipeMemorySettings(const SCANPARAMETER_VER200& application, bool blDuplex);

// P (device page) and A (application page) in bytes.
struct PageSizes {
    long long llDevicePage;
    long long llApplicationPage;
};
// Null, or why the job is refused: a page whose size is past any the job can hold.
const char* ComputePageSizes(const SCANPARAMETER_VER200& device, const SCANPARAMETER_VER200& application,
                             bool blBatchScan, bool blContinuousScan, PageSizes* pSizes);

// The de-multiplexing unit in bytes: the device's word in lines (blLines) or in bytes.
JobSize DeMuxUnitBytes(bool blLines, DWORD dwUnit, const SCANPARAMETER_VER200& device);

// What the transfer sizing needs of the model and the job.
struct TransferInput {
    DWORD dwTransferSize;     // T from the model
    DWORD dwLineBoundary;     // GetLineBoundary
    DWORD dwJpegBoundary;     // GetJPEGSizeBoundary
    JobSize deMuxUnit;        // DeMuxUnitBytes
    DWORD dwDuplexMode;       // GetDuplexMode
    bool blDeviceJpeg;
    bool blDeMuxDuplex;
    bool blDuplexMode3DoubleUnit;
};
struct TransferSizes {
    JobSize transfer;  // T, raised to hold what one read brings
    JobSize read;      // W, the bytes read per transfer
};
// T and W. Null, or why the job is refused: a size of 0 (rather than a division by zero),
// or a size the device's bounds push past 64 bits.
const char* ComputeTransferSizes(const SCANPARAMETER_VER200& device, const TransferInput& in, TransferSizes* pSizes);

// Null when the transfer fits the sheet, else why it does not (for the job's refusal): a
// de-multiplexing unit (a run of one side's lines) longer than the side's page, or a
// transfer past both sides' pages and one read unit, which the least common multiples of
// the device's demux and line bounds can reach, would size the job's buffers by the
// device's word alone; or a transfer past what one read carries (kTransferBound).
const char* TransferPastTheSheet(const SCANPARAMETER_VER200& device, const TransferInput& in, long long llDevicePage,
                                 JobSize transfer);

// The job's I/O buffers, in one allocation: the front and the rear read, and the image
// buffer, each one read long, so that what they cost follows the page the transfer is
// bounded by however the device's bounds raise the transfer.
constexpr int kJobBufferReads = 3;

// Pipe sizes: the I/O range, the reserve and the small range.
struct PipeSizes {
    long long llIOMin, llIOMax;
    long long llReserve;
    long long llSmallMin, llSmallMax;
};
PipeSizes ComputePipeSizes(long long llDevicePage, long long llApplicationPage, DWORD dwTransfer, bool blPageMode,
                           bool blBatchScan, bool blDeMuxDuplex, const PipeMemorySettings& memory);
// Raises the pipes that whole transfers pass (the I/O and reserve pipes) to hold two of
// them with their headers, so that the writer has room for one while the reader waits for
// the other, however large the device's bounds make a transfer.
void HoldTwoTransfers(PipeSizes* pSizes, DWORD dwTransfer);
