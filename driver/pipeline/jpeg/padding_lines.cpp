// Background padding lines for the JPEG decode thread.
#include "driver/pipeline/jpeg/padding_lines.h"

#include <cstring>

// Looks up a page side's three background bytes in the inquiry data and spreads them over the
// caller's buffer, as one averaged gray level or as repeated colour triples.
void PaddingLines(BYTE* pBuffer, DWORD dwLength, BGPADDINGTYPE type, const BYTE* pInquiry, DWORD dwInquiryLength,
                  DWORD dwScanMode)
{
    const DWORD dwAt = kInquiryBackgroundColours + 3 * static_cast<DWORD>(type);
    if (!pBuffer || !pInquiry || type < BG_PADDING_FRONT || type > BG_PADDING_FLATBED || dwAt + 3 > dwInquiryLength)
        return;
    const BYTE* pColour = pInquiry + dwAt;
    const DWORD dwKind = dwScanMode & 0xFFFFFF;
    if (dwKind == 2) {
        // Bytes 250, 240 and 201 sum to 691, and the integer division gives 230.
        std::memset(pBuffer, (pColour[0] + pColour[1] + pColour[2]) / 3, dwLength);
    } else if (dwKind == 4) {
        for (DWORD i = 0; i + 3 <= dwLength; i += 3) std::memcpy(pBuffer + i, pColour, 3);
    }
}
