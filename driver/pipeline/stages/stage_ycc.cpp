// The scanner's YCC codings to and from RGB:
//   C24ToR2YCC      RGB line pairs to 2 x 2 blocks (four Y, averaged Cr and Cb);
//   R2YCCToC24      those blocks back to RGB, optionally through the gamma tables;
//   RomeoYCC422ToC24      line pairs of Y0, Y1, Cb and Cr planes to RGB;
//   RomeoYCC422ToTrueGray the Y planes of those pairs only.
// Per-pixel work is integer: YCC coefficients are scaled by 2000, and the planar
// decoder clamps through lookup tables. Doubles appear only in Init and in the RGB to
// YCC direction.

#include <cstring>

#include "driver/pipeline/stages/stage_operations.h"
#include "driver/device/models/stage_parameters.h"
#include "driver/pipeline/stages/stage_support.h"

namespace {

// Fixed-point factor: coefficients are multiplied by it and each sum is divided by it once at the
// end. A red weight of 0.299 gives a Cr-to-red factor of 1.402, held as about 2804.
constexpr int32_t kYccScale = 2000;
// The planar decoder's clamp tables cover the sums of any byte inputs with the usual
// luma weights; indexes past them are pinned to the ends.
constexpr int32_t kSaturationLow = -384;
constexpr int32_t kSaturationHigh = 639;
// Both ends count, so this is 639 + 384 + 1 = 1024 entries.
constexpr int32_t kSaturationSize = kSaturationHigh - kSaturationLow + 1;

struct YccCoefficients {
    int32_t lCrR;
    int32_t lCrG;
    int32_t lCbG;
    int32_t lCbB;
    int32_t lScale;
};

// Must stay a trivial type: NewStageWork asserts it, because the record comes from calloc and is
// released with free. There is one clamp table per channel because each channel may have its own
// gamma curve.
struct RomeoYccWork {
    YccCoefficients coefficients;
    BYTE bSaturation[3][kSaturationSize];  // R, G, B, indexed by value - kSaturationLow
    int32_t lChroma[256];                   // i - 128
    int32_t lLuma[256];                     // 2000 x i
};

// Derives the decoding factors from the luma weights; casts truncate toward zero. Weights 0.299,
// 0.587 and 0.114 give about -1428 for lCrG and -688 for lCbG. kG is a divisor and must not be
// zero.
YccCoefficients MakeYccCoefficients(double kR, double kG, double kB)
{
    YccCoefficients c;
    c.lCrR = static_cast<int32_t>((2 - 2 * kR) * kYccScale);
    c.lCrG = static_cast<int32_t>((kR - kR * kR) * (-2) / kG * kYccScale);
    c.lCbG = static_cast<int32_t>((kB - kB * kB) * (-2) / kG * kYccScale);
    c.lCbB = static_cast<int32_t>((2 - 2 * kB) * kYccScale);
    c.lScale = kYccScale;
    return c;
}

struct YCrCb {
    int lY;
    int lCr;
    int lCb;
};

// Chroma is taken from the unclamped luma and left as a signed int, so the caller can average four
// pixels before narrowing to a byte. Only lY is limited to 0..255 here.
YCrCb RGBtoYCrCb(BYTE r, BYTE g, BYTE b, const CImageProcess_Parameter_C24ToR2YCC& k)
{
    const double y = k.fYCCRPart * r + k.fYCCGPart * g + k.fYCCBPart * b;
    YCrCb out;
    out.lCr = static_cast<int>((r - y) / (2 - 2 * k.fYCCRPart) - 128);
    out.lCb = static_cast<int>((b - y) / (2 - 2 * k.fYCCBPart) - 128);
    out.lY = y > 255 ? 255 : (y < 0 ? 0 : static_cast<int>(y));
    return out;
}

// Output bytes of whole line pairs; with an odd width each pair leaves a gap, so the
// output is cleared first instead of only its tail.
void ClearUnfilledYccOutput(CImageProcess_StageInformation* pStage, DWORD dwWidth, uint64_t qwFilled)
{
    // At width 5 a packed line pair has 15 bytes but two blocks fill only 12. Decoded lines
    // likewise miss their last 3-byte pixel. These gaps lie inside the output, where clearing the
    // tail would not reach.
    if (dwWidth & 1)
        std::memset(pStage->pOutput, 0, pStage->dwOutputSize);
    else
        ClearOutputTail(pStage, qwFilled);
}

} // namespace

void DoC24ToR2YCC(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_C24ToR2YCC>(pStage);
    const DWORD dwWidth = param.Pixel;
    const size_t lineBytes = size_t(dwWidth) * 3;
    // A last line without a partner is not encoded. Three lines of 4 pixels are 36 bytes: one pair
    // fills 12 of the 18 output bytes and the other 6 stay zero.
    const DWORD dwPairs = WholeUnits(pStage->dwInputSize, 2 * lineBytes);
    if (!BeginStageOutput(pStage, pStage->dwInputSize / 2))
        return;
    // Has to follow BeginStageOutput, which sets the buffer and dwOutputSize that the clearing
    // relies on.
    ClearUnfilledYccOutput(pStage, dwWidth, uint64_t(dwPairs) * lineBytes);
    for (DWORD p = 0; p < dwPairs; ++p) {
        const BYTE* pLine0 = pStage->pInput + p * 2 * lineBytes;
        const BYTE* pLine1 = pLine0 + lineBytes;
        BYTE* pOut = pStage->pOutput + p * lineBytes;
        // The test on j + 1 keeps the right-hand pixel of a block inside the line, so an odd last
        // column is skipped.
        for (DWORD j = 0; j + 1 < dwWidth; j += 2, pOut += 6) {
            const BYTE* pA = pLine0 + 3 * j;
            const BYTE* pB = pLine1 + 3 * j;
            const YCrCb y00 = RGBtoYCrCb(pA[0], pA[1], pA[2], param);
            const YCrCb y01 = RGBtoYCrCb(pA[3], pA[4], pA[5], param);
            const YCrCb y10 = RGBtoYCrCb(pB[0], pB[1], pB[2], param);
            const YCrCb y11 = RGBtoYCrCb(pB[3], pB[4], pB[5], param);
            // Luma goes down the left column, then down the right one. DoR2YCCToC24 reads the same
            // order, so change both together.
            pOut[0] = static_cast<BYTE>(y00.lY);
            pOut[1] = static_cast<BYTE>(y10.lY);
            pOut[2] = static_cast<BYTE>(y01.lY);
            pOut[3] = static_cast<BYTE>(y11.lY);
            // The division truncates toward zero and the cast wraps modulo 256: an average of -128
            // is stored as 128, which the decoder reads back as zero chroma.
            pOut[4] = static_cast<BYTE>((y00.lCr + y01.lCr + y10.lCr + y11.lCr) / 4);
            pOut[5] = static_cast<BYTE>((y00.lCb + y01.lCb + y10.lCb + y11.lCb) / 4);
        }
    }
}

void InitR2YCCToC24(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_R2YCCToC24>(pStage);
    // On failure the work pointer stays null and lError is 123. Do dereferences the record
    // unchecked, so it may run only after a successful Init.
    YccCoefficients* pWork = NewStageWork<YccCoefficients>(pStage, kStageOutOfMemoryLegacy);
    if (pWork)
        *pWork = MakeYccCoefficients(param.fYCCRPart, param.fYCCGPart, param.fYCCBPart);
}

void DoR2YCCToC24(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_R2YCCToC24>(pStage);
    const YccCoefficients& c = *StageWork<YccCoefficients>(pStage);
    const DWORD dwWidth = param.Pixel;
    const size_t lineBytes = size_t(dwWidth) * 3;
    // Here lineBytes of input is one row of blocks and yields two RGB lines: at width 4, 12 bytes
    // become 24.
    const DWORD dwPairs = WholeUnits(pStage->dwInputSize, lineBytes);
    if (!BeginStageOutput(pStage, 2ull * pStage->dwInputSize))
        return;
    ClearUnfilledYccOutput(pStage, dwWidth, uint64_t(dwPairs) * 2 * lineBytes);

    auto writePixel = [&](BYTE* pOut, int y, int cr, int cb) {
        // Luma is scaled up to join the chroma terms before the single division. With y = 100, cr
        // = 100, cb = 0 and factors 2804 and -1428, the pixel is 240, 28, 100.
        BYTE rgb[3] = {
            ClampToByte((c.lCrR * cr + c.lScale * y) / c.lScale),
            ClampToByte((c.lCrG * cr + c.lCbG * cb + c.lScale * y) / c.lScale),
            ClampToByte((c.lCbB * cb + c.lScale * y) / c.lScale),
        };
        // Gamma tables 1 to 3 serve R, G and B; table 0 is not read here. The lookup follows the
        // clamp, so its index is always a valid byte.
        for (int k = 0; k < 3; ++k)
            pOut[k] = param.blApplyGamma ? param.bGammaTable[k + 1][rgb[k]] : rgb[k];
    };
    for (DWORD p = 0; p < dwPairs; ++p) {
        // Recomputed for each pair rather than carried over, which steps past the 3 unused bytes
        // that an odd width leaves at the end of a block row.
        const BYTE* pBlock = pStage->pInput + p * lineBytes;
        BYTE* pLine0 = pStage->pOutput + p * 2 * lineBytes;
        BYTE* pLine1 = pLine0 + lineBytes;
        for (DWORD j = 0; j + 1 < dwWidth; j += 2, pBlock += 6) {
            const int cr = pBlock[4] - 128;
            const int cb = pBlock[5] - 128;
            writePixel(pLine0 + 3 * j, pBlock[0], cr, cb);
            writePixel(pLine1 + 3 * j, pBlock[1], cr, cb);
            writePixel(pLine0 + 3 * j + 3, pBlock[2], cr, cb);
            writePixel(pLine1 + 3 * j + 3, pBlock[3], cr, cb);
        }
    }
}

// Folds clamping and gamma into one lookup per channel, so Do never consults the gamma parameters.
// A value of 300 sits at index 684 and holds 255, or the gamma entry for 255.
void InitRomeoYCC422ToC24(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_RomeoYCC422ToC24>(pStage);
    RomeoYccWork* pWork = NewStageWork<RomeoYccWork>(pStage, kStageOutOfMemoryLegacy);
    if (!pWork)
        return;
    pWork->coefficients = MakeYccCoefficients(param.fYCCRPart, param.fYCCGPart, param.fYCCBPart);
    for (int ch = 0; ch < 3; ++ch) {
        for (int32_t i = kSaturationLow; i <= kSaturationHigh; ++i) {
            const BYTE bClamped = ClampToByte(i);
            pWork->bSaturation[ch][i - kSaturationLow] =
                param.blApplyGamma ? param.bGammaTable[ch + 1][bClamped] : bClamped;
        }
    }
    for (int32_t i = 0; i < 256; ++i) {
        pWork->lChroma[i] = i - 128;
        pWork->lLuma[i] = kYccScale * i;
    }
}

void DoRomeoYCC422ToC24(CImageProcess_StageInformation* pStage)
{
    const DWORD dwWidth = StageParameter<CImageProcess_Parameter_RomeoYCC422ToC24>(pStage).Pixel;
    const RomeoYccWork& work = *StageWork<RomeoYccWork>(pStage);
    const YccCoefficients& c = work.coefficients;
    // A pair is four planes of dwWidth bytes, and becomes two RGB lines of 3 x dwWidth each. At
    // width 2580, 10320 bytes turn into 15480, hence the factor 3 / 2 below.
    const DWORD dwPairs = WholeUnits(pStage->dwInputSize, 4ull * dwWidth);
    if (!BeginStageOutput(pStage, uint64_t(pStage->dwInputSize) * 3 / 2))
        return;
    ClearOutputTail(pStage, uint64_t(dwPairs) * 6 * dwWidth);

    auto saturate = [&](int ch, int32_t value) {
        // Pinning keeps the index inside the table for unusual weights. It does not alter the
        // result, since the end entries already stand for 0 and 255.
        if (value < kSaturationLow)
            value = kSaturationLow;
        else if (value > kSaturationHigh)
            value = kSaturationHigh;
        return work.bSaturation[ch][value - kSaturationLow];
    };
    for (DWORD p = 0; p < dwPairs; ++p) {
        const BYTE* pY0 = pStage->pInput + size_t(p) * 4 * dwWidth;
        const BYTE* pY1 = pY0 + dwWidth;
        const BYTE* pCb = pY1 + dwWidth;
        const BYTE* pCr = pCb + dwWidth;
        BYTE* pOut0 = pStage->pOutput + size_t(p) * 6 * dwWidth;
        BYTE* pOut1 = pOut0 + size_t(3) * dwWidth;
        for (DWORD j = 0; j < dwWidth; ++j) {
            const int32_t cb = work.lChroma[pCb[j]];
            const int32_t cr = work.lChroma[pCr[j]];
            // Each column has one Cb and one Cr sample shared by both lines, so the chroma terms
            // are computed once and only luma changes in the inner loop.
            const int32_t red = c.lCrR * cr;
            const int32_t green = c.lCrG * cr + c.lCbG * cb;
            const int32_t blue = c.lCbB * cb;
            const BYTE* pYs[2] = {pY0, pY1};
            BYTE* pOuts[2] = {pOut0 + 3 * j, pOut1 + 3 * j};
            for (int line = 0; line < 2; ++line) {
                const int32_t luma = work.lLuma[pYs[line][j]];
                pOuts[line][0] = saturate(0, (red + luma) / c.lScale);
                pOuts[line][1] = saturate(1, (green + luma) / c.lScale);
                pOuts[line][2] = saturate(2, (blue + luma) / c.lScale);
            }
        }
    }
}

// Keeps no work record and needs none from Init. Half of each pair is luma, so the output is half
// the input.
void DoRomeoYCC422ToTrueGray(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_RomeoYCC422ToTrueGray>(pStage);
    const size_t planeBytes = param.Pixel;
    const DWORD dwPairs = WholeUnits(pStage->dwInputSize, 4 * planeBytes);
    if (!BeginStageOutput(pStage, pStage->dwInputSize / 2))
        return;
    ClearOutputTail(pStage, uint64_t(dwPairs) * 2 * planeBytes);
    for (DWORD p = 0; p < dwPairs; ++p) {
        const BYTE* pY = pStage->pInput + p * 4 * planeBytes;
        BYTE* pOut = pStage->pOutput + p * 2 * planeBytes;
        // The two Y planes are adjacent and in line order, so one run of 2 x planeBytes yields
        // both gray lines; the chroma planes after them are skipped.
        for (size_t i = 0; i < 2 * planeBytes; ++i)
            pOut[i] = param.blApplyGamma ? param.bGammaTable[pY[i]] : pY[i];
    }
}
