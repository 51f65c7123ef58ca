// Building the post-imprinter's device blocks from the caller's settings.
#include "driver/device/imprinter/imprinter_blocks.h"

#include <cstring>

#include "driver/device/transport/wire_bytes.h"

namespace {

// Packs the caller's imprinter settings into length-prefixed byte blocks and checks page bytes
// against what is enabled. The public builders pick the settings fields, and the element and data
// helpers copy them into a zeroed frame. PagesInScope walks a finished multi-page block, so it
// relies on the header size the builders use.
constexpr DWORD kBlockHeader = 7;
// 7 + 1 + 1 + 10 x 2 = 29. The pair count must agree with the array length that ElementBlock
// deduces as N, or the data starts at the wrong byte.
constexpr DWORD kCounterHeader = 29;   // header, direction, zero, ten (code, length) pairs
constexpr DWORD kDateTimeHeader = 21;  // header, direction, zero, six (code, length) pairs
// No single block the imprinter takes comes near this; a larger size is a caller's error.
constexpr DWORD kMaxBlockData = 64u << 20;

// dwSize includes the header and must be at least 7 for the writes below; 29 is stored as 00 00 00
// 1D.
ImprinterBlock Block(DWORD dwSize)
{
    ImprinterBlock b(dwSize, 0);
    b[2] = 1;
    PutBigEndian32(b.data() + 3, dwSize);
    return b;
}

// A header of (code, length) pairs, then 2 bytes of data per unit of the summed lengths.
template <size_t N>
ImprinterBlock ElementBlock(DWORD dwHeader, BYTE bDirection, const BYTE (&codes)[N], const BYTE (&lengths)[N],
                            const BYTE* pData)
{
    DWORD dwUnits = 0;
    for (size_t i = 0; i < N; ++i) dwUnits += lengths[i];
    ImprinterBlock b = Block(dwHeader + 2 * dwUnits);
    b[7] = bDirection;
    for (size_t i = 0; i < N; ++i) {
        b[9 + 2 * i] = codes[i];
        b[10 + 2 * i] = lengths[i];
    }
    // The caller's buffer must hold two bytes per unit: lengths that sum to 3 read 6 bytes.
    if (pData) std::memcpy(b.data() + dwHeader, pData, 2 * dwUnits);
    return b;
}

bool DataBlock(DWORD dwSize, const BYTE* pData, ImprinterBlock* pBlock)
{
    // Tested before the header is added, so that sum cannot wrap. Size 0 passes even with null
    // data and gives a bare 7-byte block; on false *pBlock is left as it was.
    if (dwSize > kMaxBlockData || (dwSize && !pData)) return false;
    *pBlock = Block(kBlockHeader + dwSize);
    if (dwSize) std::memcpy(pBlock->data() + kBlockHeader, pData, dwSize);
    return true;
}

}  // namespace

ImprinterBlock BuildCounterBlock(const ImprinterParameter& p, const BYTE* pData)
{
    return ElementBlock(kCounterHeader, p.DigitNumberDirection, p.CounterElementCode, p.CounterElementLength, pData);
}

ImprinterBlock BuildDateTimeBlock(const ImprinterParameter& p, const BYTE* pData)
{
    return ElementBlock(kDateTimeHeader, p.DateTimeSeparateSymbolDirection, p.DateTimeElementCode,
                        p.DateTimeElementLength, pData);
}

bool BuildPrintImageBlock(const ImprinterParameter& p, const BYTE* pData, ImprinterBlock* pBlock)
{
    return DataBlock(p.dwPrintImageSize, pData, pBlock);
}

bool BuildMultiPageBlock(const ImprinterParameter& p, const BYTE* pData, ImprinterBlock* pBlock)
{
    return DataBlock(p.dwMultiPagesSettingSize, pData, pBlock);
}

bool DateTimeFormatFits(BYTE bFormat, BYTE bDateTimeType)
{
    // Per format, bit t set: DateTimeType t can print it.
    static const BYTE kFits[6] = {
        (1 << 1) | (1 << 3) | (1 << 4) | (1 << 6),  // 0
        (1 << 2) | (1 << 3) | (1 << 5) | (1 << 6),  // 1
        (1 << 3) | (1 << 6),                        // 2
        (1 << 4) | (1 << 6),                        // 3
        (1 << 5) | (1 << 6),                        // 4
        (1 << 6),                                   // 5
    };
    if (bFormat >= 6) return true;
    // Format 2 has bits 3 and 6 set (0x48): type 3 gives 0x48 >> 3 = 9, which is odd and fits;
    // type 4 gives 4 and does not.
    return bDateTimeType <= 7 && ((kFits[bFormat] >> bDateTimeType) & 1);
}

bool PagesInScope(const ImprinterBlock& multiPage, bool blPrintImage, bool blCounter, bool blDateTime,
                  BYTE bDateTimeType)
{
    // A header-only block has no page bytes and passes.
    for (size_t i = kBlockHeader; i < multiPage.size(); ++i) {
        const BYTE b = multiPage[i];
        if ((b & kPagePrintImage) && !blPrintImage) return false;
        if ((b & kPageCounter) && !blCounter) return false;
        if (b & kPageDateTime) {
            // Page byte 0x2A, for example, asks for the counter and a date-time in format 2.
            if (!blDateTime || !DateTimeFormatFits(static_cast<BYTE>(b >> 4), bDateTimeType)) return false;
        }
    }
    return true;
}

BYTE ImprinterModeByte(bool blPrintImage, bool blCounter, bool blDateTime, BYTE bDateTimeFormat)
{
    BYTE b = 0;
    if (blPrintImage) b |= 0x01;
    if (blCounter) b |= 0x06;
    // Format 2 gives 0x28, and 0x2E with the counter on.
    if (blDateTime) b |= static_cast<BYTE>(0x08 | (bDateTimeFormat << 4));
    return b;
}
