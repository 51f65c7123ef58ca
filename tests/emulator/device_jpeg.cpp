// On-board JPEG encoding with libjpeg (jpeg_mem_dest), and the bare-data form that hosts
// wrap themselves.
#include "tests/emulator/device_jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace pelvox::emulator {
namespace {

struct ErrorManager {
    // Must stay the first member: libjpeg holds a pointer to base, and ErrorExit casts it back to
    // the whole ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, so control jumps to the setjmp in
// EncodeDeviceJpeg.
void ErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void AddTable(jpeg_compress_struct* c, int slot, const uint8_t* table)
{
    if (!table) return;
    unsigned int basic[64];
    for (int i = 0; i < 64; ++i) basic[i] = table[i] ? table[i] : 1;
    // Scale 100 keeps the values as given; TRUE limits them to 255, as baseline needs.
    jpeg_add_quant_table(c, slot, basic, 100, TRUE);
}

// The entropy-coded data of the first scan: after the SOS segment, before EOI.
std::vector<uint8_t> BareData(const std::vector<uint8_t>& s)
{
    // Starts behind the two SOI bytes. A segment's length counts its own two bytes but not the
    // marker's, so a segment at 2 with length 16 is followed by one at 20.
    size_t i = 2;
    while (i + 4 <= s.size() && s[i] == 0xFF) {
        const uint8_t marker = s[i + 1];
        const size_t len = (size_t)s[i + 2] << 8 | s[i + 3];
        if (marker == 0xDA) {
            size_t start = i + 2 + len;
            size_t end = s.size();
            if (end >= 2 && s[end - 2] == 0xFF && s[end - 1] == 0xD9) end -= 2;
            return std::vector<uint8_t>(s.begin() + std::min(start, end), s.begin() + end);
        }
        i += 2 + len;
    }
    throw std::runtime_error("no scan in the encoded stream");
}

}  // namespace

// Variants other than 1 and 3 give 2x1.
void VariantSampling(uint8_t variant, int* h, int* v)
{
    *h = variant == 3 ? 1 : 2;
    *v = variant == 1 ? 2 : 1;
}

std::vector<uint8_t> EncodeDeviceJpeg(const JpegRequest& r)
{
    if (!r.raster || r.width == 0 || r.height == 0 || r.width > 65500 || r.height > 65500)
        throw std::runtime_error("bad JPEG geometry");
    jpeg_compress_struct c;
    ErrorManager err;
    c.err = jpeg_std_error(&err.base);
    err.base.error_exit = ErrorExit;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // ErrorExit lands here, so the exception starts in this function and does not unwind through
    // libjpeg's C frames.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        std::free(out);
        throw std::runtime_error("JPEG encoder failed");
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = r.width;
    c.image_height = r.height;
    c.input_components = r.components;
    c.in_color_space = r.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    // Has to follow jpeg_set_defaults, which fills both slots with the standard tables; a null
    // table leaves those in place.
    AddTable(&c, 0, r.lumaTable);
    AddTable(&c, 1, r.chromaTable);
    if (r.components == 3) {
        // Chroma keeps its default 1x1, so the luma factors alone set the subsampling: 2 and 1
        // halve chroma across only.
        c.comp_info[0].h_samp_factor = r.hSampling;
        c.comp_info[0].v_samp_factor = r.vSampling;
    }
    jpeg_start_compress(&c, TRUE);
    const size_t stride = (size_t)r.width * r.components;
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(r.raster + c.next_scanline * stride);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> stream(out, out + outSize);
    // jpeg_mem_dest allocates with malloc and leaves the freeing to the caller.
    std::free(out);
    return r.style == JpegStyle::kBare ? BareData(stream) : stream;
}

}  // namespace pelvox::emulator
