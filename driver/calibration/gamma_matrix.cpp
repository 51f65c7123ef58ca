// The colour matrix and the gamma tables a job sends before its sheets.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "driver/api/job_context.h"
#include "driver/device/transport/io_object.h"
#include "driver/calibration/calibration.h"
#include "driver/support/debug_log.h"

namespace {

// Looks only at the top byte of the mode, so 0x01000004 counts and 0x03000004 does not;
// ThreeChannelMode therefore names the modes with 3, 4 and 5 one by one.
bool IsLuminanceChrominance(DWORD dwScanMode)
{
    const DWORD dwHigh = dwScanMode >> 24;
    return dwHigh == 1 || dwHigh == 2;
}

// Colour scans whose three channels each get their own table.
bool ThreeChannelMode(DWORD dwScanMode, BYTE bFilter)
{
    return dwScanMode == 4 || IsLuminanceChrominance(dwScanMode) || dwScanMode == 0x3000004 ||
           dwScanMode == 0x4000004 || dwScanMode == 0x5000004 || bFilter == 0;
}

}  // namespace

// The fraction is cut, not rounded. For -1.5 the integer part gives 0x400, the fraction 500 gives
// 0x1F4 and the sign 0x1000: the word is 0x15F4, stored as bytes 15 F4.
WORD ConvertDoubleToColorMatrixWord(double x)
{
    const double a = std::fabs(x);
    const DWORD dwInteger = static_cast<DWORD>(a);
    DWORD dwFraction = static_cast<DWORD>((a - dwInteger) * 1000.0);
    if (dwFraction > 999) dwFraction = 999;
    WORD w = static_cast<WORD>(((dwInteger % 4) << 10) | dwFraction);
    if (x < 0) w |= 0x1000;
    // Stored so that its bytes in memory are in the device's order.
    const BYTE wire[2] = {static_cast<BYTE>(w >> 8), static_cast<BYTE>(w)};
    WORD result;
    std::memcpy(&result, wire, 2);
    return result;
}

// Picks one of three matrices from the device-side scan mode and filter, converts each element and
// sends the nine words as 18 bytes, row by row.
int DoSendYCCMatrix(CScannerManagerScannerItem* item)
{
    SCANPARAMETER_UNION device;
    item->pScanner->GetNewScanParameter(&device);
    const double R = item->fYCCRPart, G = item->fYCCGPart, B = item->fYCCBPart;
    double m[9];
    if (IsLuminanceChrominance(device.V200.ScanMode)) {
        // The first row is the luma Y. The second works out to (red - Y) / 1.402 and the third to
        // (blue - Y) / 1.772, so with weights that add up to 1 a neutral gray gives 0 in both.
        const double k[9] = {R, G, B, (1 - R) / 1.402, -G / 1.402, -B / 1.402, -R / 1.772, -G / 1.772, (1 - B) / 1.772};
        std::memcpy(m, k, sizeof m);
    } else if (device.V200.ScanMode == 4 || device.V200.ColorFilter != 0) {
        const double k[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(m, k, sizeof m);
    } else {
        // Neither colour nor a single filter: all three outputs carry the same luma.
        const double k[9] = {R, G, B, R, G, B, R, G, B};
        std::memcpy(m, k, sizeof m);
    }
    BYTE record[18];
    for (int i = 0; i < 9; ++i) {
        const WORD w = ConvertDoubleToColorMatrixWord(m[i]);
        // The word already has its bytes in device order, so it is copied as it is; swapping here
        // would undo that.
        std::memcpy(record + 2 * i, &w, 2);
    }
    return item->pIoObject->Send(record, sizeof record, kDataTypeColourMatrix) ? 1 : 0;
}

// Chooses which tables go to which channels, then sends one record per pair and stops at the first
// failure, so 1 means that every record was sent. Without tables it returns 0 and sends nothing.
int DoSendGammaTable(CScannerManagerScannerItem* item)
{
    CScanner* pScanner = item->pScanner;
    SCANPARAMETER_UNION device;
    pScanner->GetNewScanParameter(&device);
    const DWORD dwMode = device.V200.ScanMode;
    const BYTE f = device.V200.ColorFilter;
    // pGammaTable holds sets of four equal tables, so a quarter of the set's size is the length of
    // one.
    const DWORD F = item->wGammaTableSize / 4;
    if (!item->pGammaTable || F == 0) return 0;

    // (table of pGammaTable, channel) pairs by the first rule that applies.
    std::vector<std::pair<int, BYTE>> pairs;
    auto sameTableToAll = [&](int n) { pairs = {{n, 0}, {n, 1}, {n, 2}}; };
    // The order of these tests matters, as the first match wins: a model with both features gets
    // table 4 on all channels in a luminance-chrominance mode, whatever its filter.
    if (IsLuminanceChrominance(dwMode) && pScanner->GetFeature(kFeatureYccGamma)) {
        sameTableToAll(4);
    } else if (pScanner->GetFeature(kFeatureOneGammaTable)) {
        if (ThreeChannelMode(dwMode, f))
            sameTableToAll(4);
        else
            pairs = {{4, static_cast<BYTE>(f - 1)}};
    } else if (ThreeChannelMode(dwMode, f)) {
        pairs = {{1, 0}, {2, 1}, {3, 2}};
    } else if (pScanner->GetFeature(kFeatureColourFilterGamma)) {
        sameTableToAll(f);
    } else {
        pairs = {{f, static_cast<BYTE>(f - 1)}};
    }

    std::vector<BYTE> record(F + 8);
    int nResult = 0;
    for (const auto& [n, bChannel] : pairs) {
        std::memset(record.data(), 0, 8);
        record[2] = 1;
        // The record length including its 8 lead bytes, high byte first: for F = 256 it is 264,
        // sent as 01 08.
        record[3] = static_cast<BYTE>((F + 8) >> 8);
        record[4] = static_cast<BYTE>(F + 8);
        record[6] = bChannel;
        record[7] = 8;
        // Tables beyond the two sets of four do not exist: such a table goes out empty.
        if (n >= 0 && static_cast<DWORD>(n) < 8)
            std::memcpy(record.data() + 8, item->pGammaTable + static_cast<size_t>(n) * F, F);
        else
            std::memset(record.data() + 8, 0, F);
        // The model's hook and the inversion change only the copy in the record, never the job's
        // own tables. The hook comes first, so it sees values that are not yet inverted.
        pScanner->AdjustSendingGammaTable(record.data() + 8, static_cast<BYTE>(n), F, &device);
        if (pScanner->GetFeature(kFeatureInvertGamma))
            for (DWORD i = 0; i < F; ++i) record[8 + i] = static_cast<BYTE>(~record[8 + i]);
        nResult = item->pIoObject->Send(record.data(), F + 8, kDataTypeGamma) ? 1 : 0;
        if (!nResult) break;
    }
    return nResult;
}
