// Shading calibration: the scanner's white-reference samples become one gain per column.
#include "driver/calibration/calibration.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "driver/api/job_context.h"
#include "driver/device/transport/io_object.h"
#include "driver/device/transport/wire_bytes.h"
#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"

namespace {

constexpr DWORD kFormatSize = 36;
constexpr DWORD kDataLead = 5;  // bytes before the samples
constexpr DWORD kGainLead = 7;  // bytes before the gains

// The format answer as unpacked by ParseFormat. dwLines counts the lines of the whole transfer, so
// in a colour set each channel has a third of them. In bFlags, bit 0x08 can turn a set into a
// colour one (WantsColour) and bit 0x01 makes the gains go out as one block per channel. wTarget
// is in red, green, blue order.
struct CalibrationFormat {
    DWORD dwWidth;  // W: samples per line of one channel
    DWORD dwBytes;  // B: 1 or 2
    DWORD dwLines;  // L
    bool blNotNeeded;
    BYTE bFlags;
    WORD wTarget[3];
};

// Numbers of two bytes come high byte first here, while the samples that follow come low byte
// first. The last byte read is 18, well inside the kFormatSize bytes the caller supplies.
CalibrationFormat ParseFormat(const BYTE* p)
{
    CalibrationFormat f;
    f.dwWidth = GetBigEndian16(p + 4);
    f.dwBytes = p[6];
    f.dwLines = p[7];
    f.blNotNeeded = p[8] == 3;
    f.bFlags = p[9];
    for (int c = 0; c < 3; ++c) f.wTarget[c] = GetBigEndian16(p + 13 + 2 * c);
    return f;
}

// Decides whether samples are read as three interleaved channels or one. Scan mode 4 always is
// colour. Otherwise the colour filter must be 0, and the model must either calibrate three
// channels by itself or do so when the format's bit 0x08 asks for it.
bool WantsColour(CScanner* pScanner, const SCANPARAMETER_VER200& device, BYTE bFlags)
{
    if (device.ScanMode == 4) return true;
    if (pScanner->GetFeature(kFeatureThreeChannelCalibration)) return device.ColorFilter == 0;
    return pScanner->GetFeature(kFeatureThreeChannelCalibrationAsked) && device.ColorFilter == 0 && (bFlags & 0x08);
}

// Sample n of the data area: one byte counts as byte x 256, two bytes are low byte first.
WORD Sample(const BYTE* pSamples, DWORD dwBytes, size_t n)
{
    // The shift puts 8-bit samples on the 16-bit scale, so the averages and gains need no second
    // formula: 0x80 becomes 0x8000.
    if (dwBytes == 1) return static_cast<WORD>(pSamples[n] << 8);
    return static_cast<WORD>(pSamples[2 * n] | (pSamples[2 * n + 1] << 8));
}

// Fills a 44-byte dump header with numbers in host byte order. The buffer is cleared first, so
// bytes that no field covers are 0 in the file.
void PutHeader(BYTE* h, WORD wChannels, WORD wBits, WORD wLines, WORD wWidth, WORD wTotal, WORD wRowBytes,
               DWORD dwDataBytes, DWORD dwFlags)
{
    std::memset(h, 0, 44);
    std::memcpy(h, "CALI", 4);
    std::memcpy(h + 4, &wChannels, 2);
    std::memcpy(h + 6, &wBits, 2);
    std::memcpy(h + 8, &wLines, 2);
    std::memcpy(h + 10, &wWidth, 2);
    std::memcpy(h + 12, &wTotal, 2);
    std::memcpy(h + 14, &wRowBytes, 2);
    std::memcpy(h + 16, &dwDataBytes, 4);
    std::memcpy(h + 20, &dwFlags, 4);
    const WORD wHigh = static_cast<WORD>(static_cast<DWORD>(wTotal) >> 16);
    std::memcpy(h + 33, &wHigh, 2);
}

// Raw dumps of what the scanner sent (trace level above 1).
void DumpSamples(const CalibrationFormat& f, bool blColour, const BYTE* pSamples, size_t nSampleBytes)
{
    char text[128];
    std::snprintf(text, sizeof text, "CaliRaw\nbyte per pixel = %i\nWidth = %i\nLength = %i\n",
                  static_cast<int>(f.dwBytes), static_cast<int>(f.dwWidth), static_cast<int>(f.dwLines));
    DeleteDebugRawFile("CaliRaw.txt");
    AppendDebugRawFile("CaliRaw.txt", text, static_cast<DWORD>(std::strlen(text)));
    DeleteDebugRawFile("Cali.Raw");
    AppendDebugRawFile("Cali.Raw", pSamples, static_cast<DWORD>(nSampleBytes));
    BYTE header[44];
    const WORD wChannels = 3;
    const DWORD dwPerChannel = blColour ? f.dwLines / 3 : f.dwLines;
    std::vector<BYTE> body;
    if (blColour) {
        body.assign(pSamples, pSamples + nSampleBytes);
    } else {
        // A gray set is written as three channels, each sample three times.
        body.reserve(3 * nSampleBytes);
        // The step is one whole sample, so both bytes of a 16-bit sample stay together when it is
        // repeated.
        for (size_t i = 0; i < nSampleBytes; i += f.dwBytes)
            for (int c = 0; c < 3; ++c) body.insert(body.end(), pSamples + i, pSamples + i + f.dwBytes);
    }
    PutHeader(header, wChannels, static_cast<WORD>(f.dwBytes == 1 ? 8 : 16), static_cast<WORD>(dwPerChannel),
              static_cast<WORD>(f.dwWidth), static_cast<WORD>(wChannels * f.dwWidth),
              static_cast<WORD>(f.dwBytes * f.dwWidth), static_cast<DWORD>(body.size()), blColour ? f.bFlags : 1);
    DeleteDebugRawFile("CaliH.Raw");
    AppendDebugRawFile("CaliH.Raw", header, sizeof header);
    AppendDebugRawFile("CaliH.Raw", body.data(), static_cast<DWORD>(body.size()));
}

// Dumps of the gains sent (trace level above 0).
void DumpGains(const CalibrationFormat& f, const std::vector<WORD>& gains, bool blPlanes)
{
    const DWORD W = f.dwWidth;
    const char* planeNames[3] = {"CaliR.Raw", "CaliG.Raw", "CaliB.Raw"};
    // With a single block only CaliR.Raw is rewritten; green and blue files from an earlier run
    // stay on disk.
    for (int c = 0; c < (blPlanes ? 3 : 1); ++c) {
        DeleteDebugRawFile(planeNames[c]);
        AppendDebugRawFile(planeNames[c], gains.data() + c * W, 2 * W);
    }
    BYTE header[44];
    std::vector<WORD> body;
    if (blPlanes) {
        body.assign(gains.begin(), gains.begin() + 3 * W);
    } else {
        for (int c = 0; c < 3; ++c) body.insert(body.end(), gains.begin(), gains.begin() + W);
    }
    PutHeader(header, 3, 16, 1, static_cast<WORD>(W), static_cast<WORD>(blPlanes ? 3 * W : 6 * W),
              static_cast<WORD>(2 * W), static_cast<DWORD>(2 * body.size()), 0);
    DeleteDebugRawFile("CaliF.Raw");
    AppendDebugRawFile("CaliF.Raw", header, sizeof header);
    AppendDebugRawFile("CaliF.Raw", body.data(), static_cast<DWORD>(2 * body.size()));
}

// One gain block of W gains, low byte first.
bool SendGains(IoObject* pIo, const WORD* pGains, DWORD W)
{
    const DWORD dwLength = 2 * W + kGainLead;
    std::vector<BYTE> block(dwLength, 0);
    block[6] = static_cast<BYTE>(dwLength >> 8);
    for (DWORD i = 0; i < W; ++i) {
        // The bytes are split by hand, so the wire order does not depend on the host: a gain of
        // 0x4000 goes out as 00 40.
        block[kGainLead + 2 * i] = static_cast<BYTE>(pGains[i]);
        block[kGainLead + 2 * i + 1] = static_cast<BYTE>(pGains[i] >> 8);
    }
    return pIo->Send(block.data(), dwLength, kDataTypeCalibrationGains);
}

// Works in strict order: format, samples, gains. The format sets the size and data type of the
// sample read, so it must come first. A failed exchange ends the run with 0 and leaves its status
// in the I/O object; vectors may throw std::bad_alloc, which DoCalibration catches.
int RunCalibration(CScannerManagerScannerItem* item)
{
    IoObject* pIo = item->pIoObject;
    CScanner* pScanner = item->pScanner;
    BYTE bFormat[kFormatSize] = {};
    if (!pIo->Read(bFormat, kFormatSize, kDataTypeCalibrationFormat)) return 0;
    SCANPARAMETER_UNION device;
    pScanner->GetNewScanParameter(&device);
    const CalibrationFormat f = ParseFormat(bFormat);
    if (f.blNotNeeded) {
        DbgPrintf(1, "=>There is no need to do calibration.");
        return 1;
    }
    const bool blColour = WantsColour(pScanner, device.V200, f.bFlags);
    // N is the number of samples in one scanned row and K the number of rows to average. With W =
    // 4 and L = 6, a colour set has N = 12 and K = 2, a gray set N = 4 and K = 6; both cover the
    // same 24 samples.
    const DWORD N = blColour ? 3 * f.dwWidth : f.dwWidth;
    const DWORD K = blColour ? f.dwLines / 3 : f.dwLines;
    if (blColour && f.wTarget[0] == 0) {
        // Without a red target no gain can be computed; sending the block would hand the
        // scanner whatever the buffer held. Refuse the calibration instead.
        DbgPrintf(1, "Calibration red target is 0, no gains to send");
        item->lStatusCode = -MOKU_CALIBRATION_ERROR;
        pIo->SetStatus(-MOKU_CALIBRATION_ERROR);
        return 0;
    }

    // Widened to size_t before multiplying, so the product is not cut to 32 bits on a 64-bit host.
    const size_t nSampleBytes = static_cast<size_t>(f.dwWidth) * f.dwBytes * f.dwLines;
    std::vector<BYTE> data(nSampleBytes + kDataLead);
    std::vector<WORD> column(K + 100);
    std::vector<WORD> gains(N + 100, 0);
    DbgPrintf(2, "Calibration data");
    if (!pIo->Read(data.data(), static_cast<DWORD>(data.size()),
                   blColour ? kDataTypeCalibrationColour : kDataTypeCalibrationGray))
        return 0;
    const BYTE* pSamples = data.data() + kDataLead;
    if (gdwDebugLevel > 1) DumpSamples(f, blColour, pSamples, nSampleBytes);

    // A gray scan is matched to the green target unless the filter selects red (1) or blue (3).
    WORD wGrayTarget = f.wTarget[1];
    if (device.V200.ColorFilter == 1) wGrayTarget = f.wTarget[0];
    if (device.V200.ColorFilter == 3) wGrayTarget = f.wTarget[2];
    const DWORD dwBytes = f.dwBytes == 1 ? 1 : 2;
    for (DWORD i = 0; i < N; ++i) {
        // Gathers column i from every row, N samples apart. BubbleSort reorders its input, so it
        // works on this copy and the samples stay intact.
        for (DWORD k = 0; k < K; ++k) column[k] = Sample(pSamples, dwBytes, static_cast<size_t>(i) + k * N);
        // The cast loses nothing: K is at most L, which came from a single byte.
        WORD wAverage = BubbleSort(column.data(), static_cast<BYTE>(K));
        if (wAverage == 0) wAverage = 1;
        if (blColour) {
            // Colour samples are interleaved, while the gains are stored plane by plane. With W =
            // 4, sample i = 7 is green (7 % 3 = 1), column 2, and its gain goes to index 1 * 4 + 2
            // = 6.
            const DWORD c = i % 3;
            gains[c * f.dwWidth + i / 3] = CalibrationGain(f.wTarget[c], wAverage);
        } else {
            gains[i] = CalibrationGain(wGrayTarget, wAverage);
        }
    }

    DbgPrintf(2, "Calibration send");
    // Separate planes need both a colour set and bit 0x01; otherwise a single block with the first
    // W gains is sent. The loop stops at the first failed block.
    const bool blPlanes = blColour && (f.bFlags & 0x01);
    int nResult = 1;
    for (int c = 0; c < (blPlanes ? 3 : 1) && nResult; ++c)
        nResult = SendGains(pIo, gains.data() + c * f.dwWidth, f.dwWidth) ? 1 : 0;
    // Runs after the sends, whatever their result, so the dumps also show gains the scanner did
    // not take.
    if (gdwDebugLevel > 0) DumpGains(f, gains, blPlanes);
    return nResult;
}

}  // namespace

// Only sorts as far as the trimming needs. For count = 10, t = 3 and h = 1: one smallest and two
// largest values are moved to the front, and the other seven are averaged. Up to three values are
// averaged without trimming.
WORD BubbleSort(WORD* values, BYTE count)
{
    const int n = count;
    const int t = (n - 1) / 3;
    const int h = t / 2;
    for (int j = 0; j < h; ++j)
        for (int k = j + 1; k < n; ++k)
            if (values[k] < values[j]) std::swap(values[j], values[k]);
    // Starts at h, so the smallest values already set aside are not looked at again; the largest
    // of the rest fill positions h to t - 1.
    for (int j = h; j < t; ++j)
        for (int k = j + 1; k < n; ++k)
            if (values[k] > values[j]) std::swap(values[j], values[k]);
    // True only for an empty set, where t is 0; it prevents a division by zero below.
    if (t >= n) return 0;
    unsigned long long sum = 0;
    for (int j = t; j < n; ++j) sum += values[j];
    return static_cast<WORD>(sum / static_cast<unsigned>(n - t));
}

// A darker column gets a larger gain. With a target of 200, an average of 51200 gives 16384
// (0x4000) and an average of 25600 gives 32768 (0x8000).
WORD CalibrationGain(WORD wTarget, WORD wAverage)
{
    // Only the low ten bits of the target survive this 32-bit shift.
    const DWORD dwScaled = static_cast<DWORD>(wTarget) << 22;
    const DWORD v = dwScaled / (wAverage ? wAverage : 1);
    // The limits are applied before narrowing, so a large quotient saturates at 0xFFFF instead of
    // wrapping to a small gain.
    if (v <= 0x3FFF) return 0x4000;
    if (v >= 0x10000) return 0xFFFF;
    return static_cast<WORD>(v);
}

// Keeps std::bad_alloc from leaving the calibration: it becomes a status in both the job context
// and the I/O object, with 0 as the result.
int DoCalibration(CScannerManagerScannerItem* item, SCANPARAMETER_UNION*)
{
    DbgPrintf(1, "=>DoCalibration");
    int nResult = 0;
    try {
        nResult = RunCalibration(item);
    } catch (const std::bad_alloc&) {
        item->lStatusCode = -MOKU_ALLOCATE_MEMORY_FAILED;
        item->pIoObject->SetStatus(-MOKU_ALLOCATE_MEMORY_FAILED);
        nResult = 0;
    }
    DbgPrintf(1, "<=DoCalibration ret=%d", nResult);
    return nResult;
}
