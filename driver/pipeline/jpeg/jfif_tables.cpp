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

// With d one less than the whole part of c, the cast works as a division that rounds up: q 16, c 3
// and d 2 give 18 / 3 = 6. The floor of 4 applies even where the quotient is smaller, and 255 is
// the most a table byte holds.
unsigned char ScaledEntry(int q, float d, float c)
{
    int e = static_cast<int>((d + static_cast<float>(q)) / c);
    return static_cast<unsigned char>(std::clamp(e, 4, 255));
}


}  // namespace

void PutWordBuffer(unsigned short value, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(value >> 8);
    p[1] = static_cast<unsigned char>(value & 0xFF);
}

// A larger nSize raises the divisor c and so gives finer tables, while a page of more blocks
// lowers it. Example: 2480 x 3508 pixels are 310 * 439 = 136090 blocks; with three channels,
// nSampling 3 and nSize 2, s is about 8.93 and d is 7, so a base entry of 99 becomes 106 / 8.93,
// cut to 11.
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
    // A one-channel page takes this constant whatever nSampling says, so an unknown sampling is
    // refused for three channels alone.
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
    // Pages under 40000 blocks count as 40000, which also keeps the divisor from being zero; nSize
    // below 1 counts as 1.
    const float s = a / static_cast<float>(std::max(k, 40000LL)) * static_cast<float>(std::max(nSize, 1)) / 6.0f;
    const float c = std::clamp(s, 1.0f, 255.0f);
    // When s is 1 or less, c is 1 and d is 0, so the base entries pass through unscaled, apart
    // from the limits.
    const float d = s > 1.0f ? static_cast<float>(static_cast<int>(c) - 1) : 0.0f;
    for (int i = 0; i < 64; ++i) {
        // The ceiling comes after the clamp; its smallest entry is 48, so the floor of 4 still
        // holds. Chroma has no such ceiling.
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
    const JfifStatus s = JfifStripMcuCount(kDriverJfif, nSampling, nBitPerPixel, nWidth, nHeightStrip, pnDRI);
    // The count is traced before the status is mapped, so a refused count shows in the log too.
    if (pnDRI) JFIF_TRACE("Out: pnDRI[0]=%d", *pnDRI);
    return QVJFIFResultOf(s);
}

// Callers put the returned value into a packet's status, so call this for failures: success and
// any unlisted code both give 0, which reads as no error. For example, QVJFIF_OTHER_CODING (-2)
// becomes -MOKU_UNKNOW_ERROR.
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
