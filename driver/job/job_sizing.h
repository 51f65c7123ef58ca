// The sizes of a scan job: the device and application page, the device transfer and read
// sizes, the delivery buffer, the pipe memory settings and the pipe sizes. Pure
// arithmetic on the scan parameters, so job start can be checked without a device.
#pragma once

#include "qv/qv_api.h"
#include "qv/qv_types.h"

constexpr long long kJobSizeLimit = 150000000000LL;  // bytes of one page at most
constexpr long long kAPBufferCap = 0x3200000;        // 50 MiB delivery buffer

DWORD Gcd32(DWORD a, DWORD b);
DWORD Lcm32(DWORD a, DWORD b);

// The device line size L: BitsPerPixel x PixelNum / 8.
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
PageSizes ComputePageSizes(const SCANPARAMETER_VER200& device, const SCANPARAMETER_VER200& application,
                           bool blBatchScan, bool blContinuousScan);

// What the transfer sizing needs of the model and the job.
struct TransferInput {
    DWORD dwTransferSize;     // T from the model
    DWORD dwLineBoundary;     // GetLineBoundary
    DWORD dwJpegBoundary;     // GetJPEGSizeBoundary
    DWORD dwDeMuxUnit;        // dwDeMuxDuplexUnit
    DWORD dwDuplexMode;       // GetDuplexMode
    bool blDeviceJpeg;
    bool blDeMuxDuplex;
    bool blDuplexMode3DoubleUnit;
};
// T (raised) and W, the bytes read per transfer. False when a size is 0 (the job is
// refused rather than divided by zero).
bool ComputeTransferSizes(const SCANPARAMETER_VER200& device, const TransferInput& in, DWORD* pdwTransfer,
                          DWORD* pdwRead);

// Null when the transfer fits the sheet, else why it does not (for the job's refusal): a
// de-multiplexing unit (a run of one side's lines) longer than the side's page, or a
// transfer past both sides' pages and one read unit, which the least common multiples of
// the device's demux and line bounds can reach, would size the job's buffers by the
// device's word alone.
const char* TransferPastTheSheet(const SCANPARAMETER_VER200& device, const TransferInput& in, long long llDevicePage,
                                 DWORD dwTransfer);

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
