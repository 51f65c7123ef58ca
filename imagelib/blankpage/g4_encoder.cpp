// Group 4 encoder: changing elements of each packed row, coded against the row above,
// into a growable bit writer; the output block replaces the caller's image only once
// it is complete.
#include "imagelib/blankpage/g4_encoder.h"

#include <cstring>
#include <new>

#include "imagelib/blankpage/changing_elements.h"
#include "imagelib/blankpage/g4_bit_sinks.h"
#include "imagelib/blankpage/g4_row_coder.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/call_scope.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"
#include "imagelib/services/tiff_header.h"

namespace {

constexpr const char* kIndent = "      ";
constexpr uint64_t kLargestBlock = (uint64_t(1) << 24) - 1;  // what three size bytes hold

}  // namespace

std::vector<uint8_t> EncodeG4(const uint8_t* image, uint32_t width, uint32_t height, uint32_t stride)
{
    G4BitWriter writer;
    writer.Reserve(size_t(height) * 8 + 16);
    CodeG4Page(
        width, height,
        [&](uint32_t y, int32_t* list) { PackedRowChanges(image + size_t(y) * stride, width, list); }, writer,
        [] { return true; });
    PutG4End(writer);
    writer.Flush();
    MDBG(9, "", kIndent, "[%s:%d] a1=%d,a2=%d,b1=%d,b2=%d,g4Code=%d\n", VeltroSourceName(__FILE__),
         __LINE__, -1, -1, -1, -1, int(writer.Bits()));
    return writer.Bytes();
}

int32_t SaveBWToG4Tiff(const uint8_t* pSrc, const uint32_t* pWidth, const uint32_t* pHeight,
                       uint16_t BytesPerLine, uint16_t XRes, uint16_t YRes, NIDATA* pNi, void** ppDes)
{
    MDBG(3, "", kIndent, "->[%s:%d] %s in\n", VELTRO_HERE);
    if (!pNi || !pWidth || !pHeight || !ppDes) return SS_BITSUNSUPPORTED;
    const uint8_t form = pNi->OutImage.BW.Compression;
    if (form != 1 && form != 2) return SS_NOTSUPPORT;
    uint32_t w, h;  // callers pass fields of the packed record: read them unaligned
    std::memcpy(&w, pWidth, sizeof w);
    std::memcpy(&h, pHeight, sizeof h);
    MDBG(6, "", kIndent, "[%s:%d] w=%u, h=%u, Xresolution=%u, mode=1,BytesPerLine=%u\n",
         VeltroSourceName(__FILE__), __LINE__, w, h, XRes, BytesPerLine);
    if (!pSrc || w == 0 || h == 0 || BytesPerLine == 0) return SS_BITSUNSUPPORTED;

    // Lines narrower than the width are coded as wide as they are, as the TIFF header says.
    const uint32_t codedWidth = w < uint32_t(BytesPerLine) * 8 ? w : uint32_t(BytesPerLine) * 8;
    std::vector<uint8_t> code;
    try {
        code = EncodeG4(pSrc, codedWidth, h, BytesPerLine);
    } catch (const std::bad_alloc&) {
        NoteFailedAllocation();  // the call answers out of memory if it gives up
        return SS_LOWMEMORY;
    }
    const uint64_t n = code.size();
    const uint64_t size = form == 1 ? n + kTiffHeaderSize : n;
    if (size > kLargestBlock) {
        MDBG(1, "", kIndent, "[%s:%d] G4Size=%llu does not fit the size bytes\n", VeltroSourceName(__FILE__),
             __LINE__, static_cast<unsigned long long>(size));
        return SS_NOTSUPPORT;
    }
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(nullptr, size, kAllocZeroFill));
    if (!block) return SS_LOWMEMORY;
    if (form == 1)
        WriteG4Tiff(code.data(), int32_t(w), int32_t(h), BytesPerLine, 1, 1, XRes, YRes, block, uint32_t(n));
    else
        std::memcpy(block, code.data(), n);

    NIBWOutput& bw = pNi->OutImage.BW;
    bw.G4SizeHighByte = uint8_t(size >> 16);
    bw.G4SizeMedianByte = uint8_t(size >> 8);
    bw.G4SizeLowByte = uint8_t(size);
    FreeMemory(*ppDes);
    *ppDes = block;
    MDBG(6, "", kIndent,
         "[%s:%d] G4Size=%d\n\tpNi->OutImage.BW.G4SizeHighByte=%d\n\tpNi->OutImage.BW.G4SizeMedianByte=%d\n"
         "\tpNi->OutImage.BW.G4SizeLowByte=%d\n\tG4SizeWitheHeader=%d\n",
         VeltroSourceName(__FILE__), __LINE__, int(size), bw.G4SizeHighByte, bw.G4SizeMedianByte,
         bw.G4SizeLowByte, int(n + kTiffHeaderSize));
    MDBG(3, "", kIndent, "<-[%s:%d] %s out\n", VELTRO_HERE);
    return SS_SUCCESS;
}
