// Background raster capture and the padding values derived from it.
//
// Read plans of a duplex device scan by transfer mode: 1 sends the sides interleaved in
// units of the model's de-multiplex value in lines; 2, 3 and 5 send the whole front
// then the whole rear in one read; the other modes need one read per side.
#include "driver/job/background_capture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "driver/api/job_context.h"
#include "driver/device/models/device_data_offsets.h"
#include "driver/device/models/inquiry_view.h"
#include "driver/device/transport/io_object.h"
#include "driver/device/models/scanner.h"
#include "driver/device/models/stage_plan.h"
#include "driver/pipeline/jpeg/padding_lines.h"
#include "driver/job/stage_list_dump.h"
#include "driver/pipeline/stages/image_process.h"
#include "driver/support/debug_log.h"

namespace {

// Reads a few background lines from the scanner, turns them into a raster per side in the
// application's geometry, and derives the byte values that pad pages. GetBackgroundToBuffer keeps
// the raster when the request matches the key stored in the item; otherwise it allocates a new one
// and has CaptureRaster read, split and process the data. It then stores the key and announces the
// result through SetBackgroundReady. CountingPaddingValues uses the raster and its state, so it
// sees the current request only after that capture; without a good raster it turns to the inquiry
// data or the gamma table. DoClearBackground drops the raster and voids the key, which forces a
// new capture.
constexpr DWORD kUnset = 0xFFFFFFFF;

// Compares the whole ScanMode, so a value with a high byte, such as 0x1000001, does not count as
// binary.
bool IsBinaryMode(DWORD dwMode)
{
    return dwMode == 0 || dwMode == 1 || dwMode == 3 || dwMode == 5;
}

enum class ReadPlan { OneSide, TwoReads, Interleaved, WholeSides };

// The device's scan method decides, not the application's: the duplex mode matters only when the
// device itself scans with method 4.
ReadPlan PlanFor(const SCANPARAMETER_VER200& device, DWORD dwDuplexMode)
{
    if (device.ScanMethod != 4) return ReadPlan::OneSide;
    if (dwDuplexMode == 1) return ReadPlan::Interleaved;
    if (dwDuplexMode == 2 || dwDuplexMode == 3 || dwDuplexMode == 5) return ReadPlan::WholeSides;
    return ReadPlan::TwoReads;
}

void DumpRaw(const char* szName, const BYTE* pData, DWORD n, bool blFresh)
{
    if (gdwDebugLevel < 3) return;
    // The write below appends, so without this removal a new capture would be added to the
    // previous dump.
    if (blFresh) DeleteDebugRawFile(szName);
    AppendDebugRawFile(szName, pData, n);
}

void DumpSize(const char* szName, DWORD dwPixels, DWORD dwLines)
{
    if (gdwDebugLevel < 3) return;
    char szText[32];
    // Two ints of at most 11 characters, the separator and the terminator need 26 bytes, so the
    // text is not cut and n is its true length.
    const int n = std::snprintf(szText, sizeof szText, "%d x %d", static_cast<int>(dwPixels), static_cast<int>(dwLines));
    DumpRaw(szName, reinterpret_cast<const BYTE*>(szText), static_cast<DWORD>(n), true);
}

// The chain of a background stage list, or null when the list is empty. Throws
// std::bad_alloc; *pblFailed when the chain does not initialise.
std::unique_ptr<CImageProcess> BuildChain(CScanner* pScanner, DWORD dwSelector, const char* szTrace, bool* pblFailed)
{
    DWORD dwCount = 0;
    const CImageProcess_InitializeParameter* pList = nullptr;
    pScanner->GetImageProcessVariable(dwSelector, &dwCount, &pList);
    if (dwCount == 0) return nullptr;
    DbgPrintf(1, szTrace, static_cast<int>(dwCount));
    DumpImageProcessVariables(1, dwCount, pList);
    std::unique_ptr<CImageProcess> chain(new CImageProcess());
    // A chain that fails here is still returned and is not null, so the caller must test the flag,
    // not the pointer. The flag is only ever raised, so it must start false, and one flag can
    // serve several calls.
    if (!chain->Initialize(dwCount, pList) || !chain->Reset()) *pblFailed = true;
    return chain;
}

// Splits units alternating front, rear (the last may be shorter) into two halves.
void Demultiplex(const BYTE* pData, DWORD dwSize, DWORD dwUnit, BYTE* pFront, BYTE* pRear)
{
    const DWORD dwHalf = dwSize / 2;
    DWORD dwFront = 0, dwRear = 0, dwAt = 0;
    bool blFrontUnit = true;
    while (dwAt < dwSize) {
        const DWORD dwChunk = std::min(dwUnit, dwSize - dwAt);
        DWORD* pdwFill = blFrontUnit ? &dwFront : &dwRear;
        BYTE* pTo = blFrontUnit ? pFront : pRear;
        // Caps each side at its half, so a unit that would run past the end of its output is cut.
        // The inner minimum keeps the subtraction from going below zero.
        const DWORD dwCopy = std::min(dwChunk, dwHalf - std::min(*pdwFill, dwHalf));
        std::memcpy(pTo + *pdwFill, pData + dwAt, dwCopy);
        *pdwFill += dwCopy;
        // Advances by the whole unit even when the copy was cut, so the following units stay
        // aligned with their sides.
        dwAt += dwChunk;
        blFrontUnit = !blFrontUnit;
    }
}

// Runs one side through its chain (or copies it) into the raster, cut to its size.
bool ProduceSide(CImageProcess* pChain, const BYTE* pData, DWORD dwSize, BYTE* pTo, DWORD dwRasterSize)
{
    const BYTE* pOut = pData;
    DWORD dwOut = dwSize;
    // With no chain the input itself is the output. A failing chain returns before the raster is
    // touched.
    if (pChain && !pChain->Process(pData, dwSize, &pOut, &dwOut)) return false;
    // The output may be shorter than the raster: the part it does not reach stays zero.
    std::memset(pTo, 0, dwRasterSize);
    std::memcpy(pTo, pOut, std::min(dwOut, dwRasterSize));
    return true;
}

// The two failures are kept apart because only a failed read makes GetBackgroundToBuffer return 0;
// both leave a zeroed raster marked as bad.
enum class Capture { kTaken, kStagesFailed, kReadFailed };

// Reads, de-multiplexes and processes the raster.
Capture CaptureRaster(CScannerManagerScannerItem* pItem, CBackgroundRaster* pRaster, DWORD dwPixels, DWORD dwLines)
{
    CScanner* pScanner = pItem->pScanner;
    const SCANPARAMETER_VER200& device = pScanner->NewScanParameter.V200;
    const SCANPARAMETER_VER200& application = pScanner->APScanParameter.V200;
    const bool blApplicationDuplex = application.ScanMethod == 4;
    // Uses the device's depth and the width passed in, not the application's: 24 bits and 2592
    // pixels give 7776 bytes a line, and 8 lines give 62208 bytes a side.
    const DWORD dwLineBytes = device.BitsPerPixel * dwPixels / 8;
    const DWORD dwSideRead = dwLineBytes * dwLines;
    const ReadPlan plan = PlanFor(device, pScanner->GetDuplexMode());

    bool blFailed = false;
    // Both chains are set up before the first read, so a stage list that does not initialise ends
    // the capture with no background data requested.
    std::unique_ptr<CImageProcess> front =
        BuildChain(pScanner, 2, "Background Front Page Image Process Count = %i", &blFailed);
    std::unique_ptr<CImageProcess> rear;
    // Needed only when the application wants both sides; a rear-only request goes through the
    // front chain instead.
    if (blApplicationDuplex && !blFailed)
        rear = BuildChain(pScanner, 3, "Background Rear Page Image Process Count = %i", &blFailed);
    if (blFailed) return Capture::kStagesFailed;

    // The sides land in a work buffer of their own: the raster has the application's
    // geometry, which the device's lines need not have.
    const DWORD dwReadTotal = plan == ReadPlan::OneSide ? dwSideRead : 2 * dwSideRead;
    // The first half takes the data as read, the second half the de-multiplexed sides. The extra
    // byte keeps the buffer from being empty when the read size is 0.
    std::vector<BYTE> work(size_t{2} * dwReadTotal + 1);
    BYTE* pRead = work.data();
    IoObject* pIo = pItem->pIoObject;
    if (plan == ReadPlan::TwoReads) {
        if (!pIo->Read(pRead, dwSideRead, kBackgroundRasterDataType)) return Capture::kReadFailed;
        DumpRaw("ReadBackground_Front.raw", pRead, dwSideRead, true);
        DumpSize("ReadBackground.txt", dwPixels, dwLines);
        // The rear lands directly behind the front, the layout that the side pointers below
        // assume.
        if (!pIo->Read(pRead + dwSideRead, dwSideRead, kBackgroundRasterDataType)) return Capture::kReadFailed;
        DumpRaw("ReadBackground_Rear.raw", pRead + dwSideRead, dwSideRead, true);
    } else {
        if (!pIo->Read(pRead, dwReadTotal, kBackgroundRasterDataType)) return Capture::kReadFailed;
        DumpRaw("ReadBackground_Front.raw", pRead, dwReadTotal, true);
        DumpSize("ReadBackground.txt", dwPixels, dwLines);
    }

    const BYTE* pFrontSide = pRead;
    // In a one-side plan this points into the unused half of the buffer, and no later step takes
    // it as a source.
    const BYTE* pRearSide = pRead + dwSideRead;
    if (plan == ReadPlan::Interleaved || plan == ReadPlan::WholeSides) {
        // For whole sides the unit is a full side, so the split makes exactly one front piece and
        // one rear piece.
        DWORD dwUnit = dwSideRead;
        if (plan == ReadPlan::Interleaved) {
            BYTE blDeMux = 0;
            DWORD dwValue = 0;
            pScanner->GetDeMuxDuplexInformation(&blDeMux, &dwValue);
            // A value of 8 with lines of 7776 bytes gives units of 62208 bytes.
            dwUnit = dwLineBytes * std::max<DWORD>(dwValue, 1);  // no value: one line a unit
        }
        BYTE* pSplit = pRead + dwReadTotal;
        Demultiplex(pRead, dwReadTotal, std::max<DWORD>(dwUnit, 1), pSplit, pSplit + dwSideRead);
        pFrontSide = pSplit;
        pRearSide = pSplit + dwSideRead;
        DumpRaw("ReadBackgroundDe_Front.raw", pFrontSide, dwSideRead, true);
        DumpRaw("ReadBackgroundDe_Rear.raw", pRearSide, dwSideRead, true);
    }

    const DWORD dwSize = pRaster->dwBackgroundSize;
    // The device has read both sides but the application wants only the rear. A single side is
    // kept in pBackgroundFront whichever side it is, so the rear data goes there.
    const bool blRearOnly = plan != ReadPlan::OneSide && application.ScanMethod == 5;
    if (!ProduceSide(front.get(), blRearOnly ? pRearSide : pFrontSide, dwSideRead, pRaster->pBackgroundFront, dwSize))
        return Capture::kStagesFailed;
    if (blRearOnly) return Capture::kTaken;
    if (pRaster->pBackgroundRear) {
        // A simplex device scan has no rear side to give.
        const BYTE* pSource = plan == ReadPlan::OneSide ? pFrontSide : pRearSide;
        if (!ProduceSide(rear.get(), pSource, dwSideRead, pRaster->pBackgroundRear, dwSize))
            return Capture::kStagesFailed;
    }
    DumpRaw("ReadBackgroundOut_Front.raw", pRaster->pBackgroundFront, dwSize, true);
    DumpSize("ReadBackgroundOut.txt", pRaster->dwBackgroundPixels, dwLines);
    if (pRaster->pBackgroundRear) DumpRaw("ReadBackgroundOut_Rear.raw", pRaster->pBackgroundRear, dwSize, true);
    return Capture::kTaken;
}

// Both sides share one allocation that starts at the front pointer, so only that one is deleted.
// Clearing both pointers makes a second call harmless and leaves no rear pointer into freed
// memory.
void FreeRaster(CBackgroundRaster* pRaster)
{
    delete[] pRaster->pBackgroundFront;
    pRaster->pBackgroundFront = nullptr;
    pRaster->pBackgroundRear = nullptr;
}

}  // namespace

// Sets the ready flag under the lock and wakes one waiter only if a request is pending. The
// request is cleared at the same time, so each request gets one wake-up. When the lock cannot be
// taken, nothing changes.
void SetBackgroundReady(CScannerManagerScannerItem* pItem)
{
    QvLock lock(&pItem->mtxBackground);
    if (!lock.Held()) return;
    pItem->blBackgroundReady = 1;
    if (pItem->blBackgroundRequest) {
        pItem->blBackgroundRequest = 0;
        WakeOne(&pItem->condBackground);
    }
}

// Makes the raster of the current request available and returns 0 only when reading from the
// device failed. Failed stages and exhausted memory return 1, so the caller must look at
// dwBackgroundState and the front pointer to know whether there is a usable raster.
int GetBackgroundToBuffer(CScannerManagerScannerItem* pItem)
{
    CScanner* pScanner = pItem->pScanner;
    CBackgroundRaster* pRaster = &pScanner->BackgroundRaster;
    const SCANPARAMETER_VER200& device = pScanner->NewScanParameter.V200;
    const SCANPARAMETER_VER200& application = pScanner->APScanParameter.V200;
    const DWORD dwLines = device.byBackgroundLines;
    const InquiryView inquiry(pScanner->InquiryBytes(), pScanner->InquiryLength());
    // The base resolution of the inquiry's width, in host order.
    const DWORD dwWidthUnit = inquiry.Byte(kInquiryBaseRes) | (static_cast<DWORD>(inquiry.Byte(kInquiryBaseRes + 1)) << 8);
    const DWORD dwPixels = BackgroundRasterWidth(pItem, pScanner, dwWidthUnit);
    // The application's bytes per line times the device's line count: 24 bits, 2480 pixels and 8
    // lines give 7440 * 8 = 59520 bytes a side.
    pRaster->dwBackgroundSize = application.BitsPerPixel * application.PixelNum / 8 * dwLines;

    // The state is part of the test because the key is stored after a failure too: without it a
    // zeroed raster would be reused, and the capture would not be tried again for the same
    // request.
    const bool blSameRequest = pRaster->pBackgroundFront && application.XRes == pItem->dwBackgroundKeyXRes &&
                               application.ScanMode == pItem->dwBackgroundKeyScanMode &&
                               application.ScanMethod == pItem->dwBackgroundKeyScanMethod &&
                               application.byBackgroundLines == pItem->dwBackgroundKeyLines &&
                               application.PixelNum == pRaster->dwBackgroundPixels &&
                               !pItem->blBackgroundCleared && pRaster->dwBackgroundState == 0;
    Capture result = Capture::kTaken;
    if (!blSameRequest) {
        pRaster->dwBackgroundPixels = application.PixelNum;
        if (pRaster->dwBackgroundSize != 0 && !IsBinaryMode(application.ScanMode)) {
            try {
                FreeRaster(pRaster);
                const DWORD dwSides = application.ScanMethod == 4 ? 2 : 1;
                // One block for both sides, the rear starting dwBackgroundSize bytes in. The old
                // raster is freed first, so the two are not held at once.
                pRaster->pBackgroundFront = new BYTE[size_t{dwSides} * pRaster->dwBackgroundSize]();
                if (dwSides == 2) pRaster->pBackgroundRear = pRaster->pBackgroundFront + pRaster->dwBackgroundSize;
                result = CaptureRaster(pItem, pRaster, dwPixels, dwLines);
                if (result == Capture::kTaken) {
                    pRaster->dwBackgroundState = 0;
                } else {
                    // The front may already be filled when the rear fails; clearing the whole
                    // block leaves no half-finished raster. State 1 keeps it out of the padding
                    // and out of reuse.
                    std::memset(pRaster->pBackgroundFront, 0, size_t{dwSides} * pRaster->dwBackgroundSize);
                    pRaster->dwBackgroundState = 1;
                }
            } catch (const std::bad_alloc&) {
                // Also reached when CaptureRaster runs out of memory for its work buffer or
                // chains. The raster allocated for it is dropped, and the null pointer makes the
                // next request capture again.
                FreeRaster(pRaster);
                pRaster->dwBackgroundSize = 0;
            }
        }
    }

    pItem->dwBackgroundKeyScanMethod = application.ScanMethod;
    pItem->dwBackgroundKeyXRes = application.XRes;
    pItem->dwBackgroundKeyLines = application.byBackgroundLines;
    pItem->dwBackgroundKeyScanMode = application.ScanMode;
    pItem->blBackgroundCleared = 0;
    // Comes last, so that a woken waiter finds the raster, its state and the key complete. It runs
    // after a failure too, or the waiter would get no signal.
    SetBackgroundReady(pItem);
    return result == Capture::kReadFailed ? 0 : 1;
}

// Fills six bytes, three for the front and three for the rear, from the first source that applies:
// a good raster, the inquiry data for directly decoded JPEG, then the gamma table. It returns 1 in
// every case, even when the bytes stay as they were.
int CountingPaddingValues(CScannerManagerScannerItem* pItem)
{
    CScanner* pScanner = pItem->pScanner;
    const CBackgroundRaster* pRaster = &pScanner->BackgroundRaster;
    const SCANPARAMETER_VER200& device = pScanner->NewScanParameter.V200;
    const SCANPARAMETER_VER200& application = pScanner->APScanParameter.V200;
    BYTE* pPadding = pItem->bPaddingValue;
    const DWORD dwMode = application.ScanMode;

    // A raster whose read or stages failed holds zeros, not the backing: it pads nothing.
    const bool blRasterGood = pRaster->pBackgroundFront && pRaster->dwBackgroundState == 0;
    if (!IsBinaryMode(dwMode) && application.Compression == 0 && blRasterGood) {
        const DWORD P = pRaster->dwBackgroundPixels;
        const DWORD dwHigh = dwMode >> 24;
        // The raster is read as one plane per channel. Mode 2 exactly, or a high byte of 1 or 2,
        // gives one channel: 0x1000004 has one, plain 4 has three.
        const DWORD dwChannels = dwMode == 2 || dwHigh == 1 || dwHigh == 2 ? 1 : 3;
        const DWORD dwSides = application.ScanMethod == 4 && pRaster->pBackgroundRear ? 2 : 1;
        for (DWORD s = 0; s < dwSides; ++s) {
            const BYTE* pSide = s == 0 ? pRaster->pBackgroundFront : pRaster->pBackgroundRear;
            for (DWORD c = 0; c < dwChannels; ++c) {
                // The mean of the middle half of the channel's first line. That half holds
                // more than P / 2 bytes when P mod 4 is 2 or 3: dividing by P / 2 would
                // wrap a white backing to black.
                const size_t nBlock = size_t{c} * P;
                // With P = 10 and channel 1 this covers bytes 12 to 17: six white bytes sum to
                // 1530, and 1530 / 6 = 255. The end is capped at the raster's size, and an empty
                // range leaves the old padding value.
                const size_t nFrom = nBlock + P / 4, nTo = std::min<size_t>(nBlock + P - P / 4, pRaster->dwBackgroundSize);
                DWORD dwSum = 0;
                for (size_t x = nFrom; x < nTo; ++x) dwSum += pSide[x];
                if (nTo > nFrom) pPadding[3 * s + c] = static_cast<BYTE>(dwSum / (nTo - nFrom));
            }
        }
        // In a rear-only request the raster under the front pointer holds the rear side, so its
        // colour belongs in the rear slot as well.
        if (device.ScanMethod == 4 && application.ScanMethod == 5) std::memcpy(pPadding + 3, pPadding, 3);
        return 1;
    }

    // The scanner's JPEG that the driver decodes comes without a background raster: a
    // page padded here, after the image-process chain, takes the sides' background
    // colours that the decode thread pads with.
    const DWORD dwKind = dwMode & 0xFFFFFF;
    if (pItem->blDirectJpeg && (dwKind == 2 || dwKind == 4)) {
        const DWORD dwInquiryLength = std::min<DWORD>(pScanner->InquiryLength(), kInquiryDataSize);
        PaddingLines(pPadding, 3, BG_PADDING_FRONT, pScanner->InquiryBytes(), dwInquiryLength, dwMode);
        PaddingLines(pPadding + 3, 3, BG_PADDING_REAR, pScanner->InquiryBytes(), dwInquiryLength, dwMode);
        return 1;
    }

    const BYTE* T = pItem->pGammaTable;
    const DWORD dwTableSize = pItem->wGammaTableSize;
    // The table is treated as four equal parts, and the levels come from the last three. A size of
    // 1024 gives q = 256 and L = 220, so the highest index is 220 + 768 = 988.
    const DWORD q = dwTableSize / 4;
    const DWORD L = q == 256 ? 220 : 440;
    // Every level read lies in the first set of tables; a table too small for them
    // leaves the padding as it is.
    if (!T || std::max(L, DWORD{220}) + 3 * q >= dwTableSize) return 1;
    const BYTE f = application.ColorFilter;
    // A colour filter of 1 to 3 takes the level of that part alone. Otherwise the three parts are
    // weighted 1, 3 and 2: levels 200, 210 and 220 give 1270 / 6 = 211.
    const DWORD g = f >= 1 && f <= 3 ? T[L + f * q] : (T[L + q] + 3 * T[L + 2 * q] + 2 * T[L + 3 * q]) / 6;
    if (IsBinaryMode(dwMode)) {
        // One byte holds the binary padding: a level of 128 gives 0xFF and 129 gives 0x00, before
        // the model's feature may invert it.
        pPadding[0] = g <= 128 ? 0xFF : 0x00;
        if (pScanner->GetFeature(kFeatureInvertPadding)) pPadding[0] = static_cast<BYTE>(~pPadding[0]);
    } else if (dwMode == 2) {
        pPadding[0] = static_cast<BYTE>(g);
    } else if (dwMode == 4) {
        pPadding[0] = T[220 + q];
        pPadding[1] = T[220 + 2 * q];
        pPadding[2] = T[220 + 3 * q];
    } else if (dwMode == 6) {
        pPadding[0] = static_cast<BYTE>(g);
        pPadding[1] = pPadding[2] = 128;
    } else if (dwMode > 6) {
        pPadding[0] = pPadding[1] = pPadding[2] = 0;
    }
    // The table does not differ by side, so the rear takes the front's bytes. Binary modes and
    // mode 2 set only the first byte; the other two are copied with the values they had.
    std::memcpy(pPadding + 3, pPadding, 3);
    return 1;
}

int ScanBackgroundToBuffer(CScannerManagerScannerItem*)
{
    return 1;
}

// Frees the raster if there is a scanner, and voids the key either way. It leaves
// blBackgroundReady unchanged.
void DoClearBackground(CScannerManagerScannerItem* pItem)
{
    if (pItem->pScanner) {
        FreeRaster(&pItem->pScanner->BackgroundRaster);
        pItem->pScanner->BackgroundRaster.dwBackgroundSize = 0;
    }
    // The unset value stands in for a key that no capture has stored; the cleared flag below rules
    // out reuse by itself until the next GetBackgroundToBuffer resets it.
    pItem->dwBackgroundKeyXRes = pItem->dwBackgroundKeyScanMode = kUnset;
    pItem->dwBackgroundKeyScanMethod = pItem->dwBackgroundKeyLines = kUnset;
    pItem->blBackgroundCleared = 1;
}
