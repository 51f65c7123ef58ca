// This file computes the numbers the scanner's on-board JPEG is driven with: the
// quantisation tables sent at job start and the restart interval of a strip.
#include <algorithm>

#include "driver/pipeline/jpeg/jfif_trace.h"
#include "driver/pipeline/jpeg/jfif_writer.h"
#include "driver/support/status_codes.h"
#include "imagelib/jpeg/jpg_tables.h"

namespace {

// Upper bound of each luminance entry, natural order.
const unsigned char kLumaCeiling[64] = {
    48, 50, 54,  60,  68,  76,  84,  96,  50, 54, 60,  68,  76,  84,  96,  104,
    54, 60, 68,  76,  84,  104, 104, 104, 60, 68, 76,  84,  104, 112, 112, 112,
    68, 76, 84,  104, 120, 120, 120, 120, 76, 84, 104, 120, 120, 120, 128, 128,
    84, 104, 104, 112, 120, 128, 128, 128, 96, 104, 104, 112, 120, 128, 128, 128};

unsigned char ScaledEntry(int q, float d, float c)
{
    int e = static_cast<int>((d + static_cast<float>(q)) / c);
    return static_cast<unsigned char>(std::clamp(e, 4, 255));
}

int CeilDiv(int x, int n) { return (x + n - 1) / n; }

}  // namespace

void PutWordBuffer(unsigned short value, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(value >> 8);
    p[1] = static_cast<unsigned char>(value & 0xFF);
}

int QVJFIFGetQuantTb(int nSize, int nChannels, int nSampling, int nDocWidth, int nDocHeight,
                     unsigned char* pLumaTable, unsigned char* pChromaTable)
{
    JFIF_TRACE("In");
    JFIF_TRACE("In: nSize=%d", nSize);
    JFIF_TRACE("In: nChannels=%d, nSampling=%d, nDocWidth=%d, nDocHeight=%d", nChannels, nSampling,
               nDocWidth, nDocHeight);
    float a = 0.0f;
    if (!pLumaTable || !pChromaTable || (nChannels != 1 && nChannels != 3)) {
        JFIF_TRACE("Error!! Wrong parameters.");
        return QVJFIF_WRONG_PARAMETER;
    }
    if (nChannels == 1 || nSampling == 0) {
        a = 1215000.0f;
    } else if (nSampling == 1 || nSampling == 2) {
        a = 1944000.125f;
    } else if (nSampling == 3) {
        a = 3645000.0f;
    } else {
        JFIF_TRACE("Error!! Wrong parameters.");
        return QVJFIF_WRONG_PARAMETER;
    }
    // Block count in 64 bits: the product of two page sides may pass 2^31.
    const long long k = static_cast<long long>((nDocHeight + 7) / 8) * ((nDocWidth + 7) / 8);
    const float s = a / static_cast<float>(std::max(k, 40000LL)) * static_cast<float>(std::max(nSize, 1)) / 6.0f;
    const float c = std::clamp(s, 1.0f, 255.0f);
    const float d = s > 1.0f ? static_cast<float>(static_cast<int>(c) - 1) : 0.0f;
    for (int i = 0; i < 64; ++i) {
        pLumaTable[i] = std::min(ScaledEntry(kStdLumaQuant[i], d, c), kLumaCeiling[i]);
        pChromaTable[i] = ScaledEntry(kStdChromaQuant[i], d, c);
    }
    JFIF_TRACE("Out: MSGOut: %d", QVJFIF_OK);
    return QVJFIF_OK;
}

int QVJFIFGetDRI(int nSampling, int nBitPerPixel, int nWidth, int nHeightStrip, int* pnDRI)
{
    JFIF_TRACE("In");
    JFIF_TRACE("In: nSampling=%d, nBitPerPixel=%d, nWidth=%d, nHeightStrip=%d", nSampling, nBitPerPixel,
               nWidth, nHeightStrip);
    if (!pnDRI) {
        JFIF_TRACE("Error!! Wrong parameters.");
        return QVJFIF_WRONG_PARAMETER;
    }
    *pnDRI = 0;
    if (nBitPerPixel == 1) {
        JFIF_TRACE("Error!! Function not support!");
        return QVJFIF_NOT_SUPPORTED;
    }
    // MCU width and height by depth and sampling.
    int nMcuWidth = 8, nMcuHeight = 8;
    if (nBitPerPixel == 24) {
        switch (nSampling) {
        case 0: break;
        case 1: nMcuWidth = 16; break;
        case 2: nMcuHeight = 16; break;
        case 3: nMcuWidth = nMcuHeight = 16; break;
        default: nMcuWidth = 0;
        }
    } else if (nBitPerPixel != 8) {
        nMcuWidth = 0;
    }
    if (nMcuWidth == 0 || nWidth <= 0 || nHeightStrip <= 0 || nHeightStrip % nMcuHeight != 0) {
        JFIF_TRACE("Error!! Wrong parameters.");
        return QVJFIF_WRONG_PARAMETER;
    }
    const long long count = static_cast<long long>(CeilDiv(nWidth, nMcuWidth)) * CeilDiv(nHeightStrip, nMcuHeight);
    *pnDRI = static_cast<int>(std::min(count, 0x7FFFFFFFLL));
    JFIF_TRACE("Out: pnDRI[0]=%d", *pnDRI);
    if (count > 65535) {
        JFIF_TRACE("Error!! Invalid MCU count number.");
        return QVJFIF_BAD_MCU_COUNT;
    }
    return QVJFIF_OK;
}

long AnalyzeQVJFIFWriterErr(int nError)
{
    switch (nError) {
    case -8:
    case -3:
    case -1: return -MOKU_PARAMETER_CHECK_ERROR;
    case -7:
    case -4:
    case -2: return -MOKU_UNKNOW_ERROR;
    case -6:
    case -5: return -MOKU_ALLOCATE_MEMORY_FAILED;
    default: return 0;
    }
}
