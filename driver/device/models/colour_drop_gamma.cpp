// The colour-drop gamma ramp and the level access of one- and two-byte gamma tables.
#include "driver/device/models/colour_drop_gamma.h"

#include <algorithm>
#include <cmath>

// Builds a colour-drop curve by choosing, for each level, which entry of the source table to copy,
// and moves single bytes of gamma entries in and out. GetGammaLevels extracts 256 levels,
// MakeSpecialGamma can remap them in place, and PutGammaLevels stores them without touching an
// entry's other byte. No state is kept between calls.
void MakeSpecialGamma(const BYTE* pSource, BYTE* pResult, double fGamma, int nOffset, int nBlack, int nWhite,
                      int nShift)
{
    const int nRange = 255 - 2 * nBlack;
    const int nLow = nBlack + nShift * nRange / 255;
    const int nHigh = 255 - (nBlack + (255 - nWhite) * nRange / 255);
    BYTE bLevels[256];
    for (int k = 0; k < 256; ++k) {
        // With black 0, white 200 and shift 0 the ends are 0 and 200, so level 100 gives 25500 /
        // 200 = 127. Crossed ends never reach the division.
        int r;
        if (k < nLow)
            r = 0;
        else if (k >= nHigh)
            r = 255;
        else
            r = 255 * (k - nLow) / (nHigh - nLow);
        if (nOffset != 0) r = std::clamp(r + nOffset, 0, 255);
        const float fBase = static_cast<float>(r) / 255.0f;
        r = static_cast<int>(255.0 * std::pow(fBase, 1.0 / fGamma) + 0.5);
        bLevels[k] = static_cast<BYTE>(std::clamp(r, 0, 255));
    }
    BYTE bSource[256];  // pResult may be pSource
    std::copy(pSource, pSource + 256, bSource);
    for (int k = 0; k < 256; ++k) pResult[k] = bSource[bLevels[k]];
}

void GetGammaLevels(const BYTE* pTable, DWORD dwEntryBytes, DWORD dwIndex, BYTE* pLevels)
{
    for (DWORD k = 0; k < 256; ++k) pLevels[k] = pTable[k * dwEntryBytes + dwIndex];
}

void PutGammaLevels(BYTE* pTable, DWORD dwEntryBytes, DWORD dwIndex, const BYTE* pLevels)
{
    for (DWORD k = 0; k < 256; ++k) pTable[k * dwEntryBytes + dwIndex] = pLevels[k];
}
