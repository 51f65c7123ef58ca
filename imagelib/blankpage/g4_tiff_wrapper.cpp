// The TIFF form of Group 4 output: the library's 168-byte header with compression 4 and
// white is zero, the code as the only strip.
#include <cstring>

#include "imagelib/blankpage/g4_encoder.h"
#include "imagelib/services/result_codes.h"
#include "imagelib/services/tiff_header.h"

int32_t WriteG4Tiff(const uint8_t* code, int32_t width, int32_t height, int32_t BytesPerLine,
                    uint16_t bits, uint16_t samples, uint32_t XRes, uint32_t YRes, uint8_t* out,
                    uint32_t codeLength)
{
    if (width < 1 || !code || BytesPerLine < 1 || height < 1 || !out) return SS_BITSUNSUPPORTED;
    if (samples != 1 && samples != 3) return SS_NOTSUPPORT;
    if (bits != 1 && bits != 8 && bits != 24) return SS_NOTSUPPORT;
    const uint16_t photometric = bits == 24 ? 2 : 0;
    TiffHeaderFields fields{uint32_t(TiffImageWidth(uint64_t(width), uint64_t(BytesPerLine), bits)),
                            uint32_t(height), bits, samples, 4, photometric, codeLength, XRes, YRes};
    FillTiffHeader(out, fields);
    std::memcpy(out + kTiffHeaderSize, code, codeLength);
    return SS_SUCCESS;
}
