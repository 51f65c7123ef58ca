#include "imagelib/cropdeskew/carrier_entries.h"

namespace {

// Until the carrier-sheet layer is wired in, every entry answers "not supported".
int64_t notSupported(int64_t* plStatus)
{
    if (plStatus == nullptr) return -4003;
    *plStatus = -1006;
    return -4002;
}

}  // namespace

int64_t m2sCarrierSheet(uint16_t, uint16_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                        int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                        int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                        int32_t, int32_t, int32_t, int32_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t,
                        int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t,
                        int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, uint8_t, uint8_t, uint8_t, int64_t*,
                        float*, int64_t*, int64_t* plDstWidth, int64_t* plDstHeight, int64_t* plStatus)
{
    if (plDstWidth != nullptr) *plDstWidth = 0;
    if (plDstHeight != nullptr) *plDstHeight = 0;
    return notSupported(plStatus);
}

int64_t m2sCSReadImage(const uint8_t*, const uint8_t*, uint8_t**, int64_t, int64_t, int64_t, int64_t, int64_t,
                       int64_t, int64_t, int64_t, int64_t, int64_t* plDstWidth, int64_t* plDstHeight,
                       int64_t* plStatus)
{
    if (plDstWidth != nullptr) *plDstWidth = 0;
    if (plDstHeight != nullptr) *plDstHeight = 0;
    return notSupported(plStatus);
}

int64_t m2sCSReadMergedImage(uint8_t**, int64_t, int64_t, int64_t* plDstWidth, int64_t* plDstHeight,
                             int64_t* plStatus)
{
    if (plDstWidth != nullptr) *plDstWidth = 0;
    if (plDstHeight != nullptr) *plDstHeight = 0;
    return notSupported(plStatus);
}

int64_t m2sMergeTwoSides(uint16_t, uint16_t, const uint8_t*, const uint8_t*, uint8_t** pDst, int32_t, int32_t,
                         int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int64_t, int64_t, int64_t,
                         int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t,
                         int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t,
                         int64_t, int64_t, int64_t, int64_t, int64_t, uint8_t, uint8_t, uint8_t, int64_t*, int64_t*,
                         int64_t* plDstWidth, int64_t* plDstHeight, int64_t* plDstBytesPerLine, int64_t* plStatus)
{
    if (pDst != nullptr) *pDst = nullptr;
    if (plDstWidth != nullptr) *plDstWidth = 0;
    if (plDstHeight != nullptr) *plDstHeight = 0;
    if (plDstBytesPerLine != nullptr) *plDstBytesPerLine = 0;
    return notSupported(plStatus);
}
