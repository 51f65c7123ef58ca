// libjpeg-turbo as the outside reference of the fuzz targets: decodes a stream in
// memory with the C fast integer IDCT and plain up-sampling (the codec's own choices)
// and counts the library's warnings instead of printing them.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace fuzzref {

struct Decoded {
    bool ok = false;       // no error
    long warnings = 0;     // corrupt-data warnings and the like
    int width = 0, height = 0, components = 0;
    std::vector<uint8_t> pixels;  // tight rows, gray or R G B
};

struct ErrorTrap {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

inline void quietOutput(j_common_ptr) {}

inline void jumpOut(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

// The library's SIMD fast IDCT keeps its sums in 16 bits, which wrap on large
// dequantised coefficients (low qualities) of a sound stream; its C version computes
// in 32 bits, as ours does. The library reads the switch once, at its first use.
inline void useCCodePaths()
{
    static const bool set = setenv("JSIMD_FORCENONE", "1", 1) == 0;
    (void)set;
}

inline Decoded decodeWithLibjpeg(const uint8_t* data, size_t size)
{
    useCCodePaths();
    Decoded out;
    jpeg_decompress_struct d;
    ErrorTrap trap;
    d.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = jumpOut;
    trap.mgr.output_message = quietOutput;
    jpeg_create_decompress(&d);
    if (setjmp(trap.jump)) {
        Decoded failed;  // out may be half written
        failed.warnings = trap.mgr.num_warnings;
        jpeg_destroy_decompress(&d);
        return failed;
    }
    jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d, TRUE);
    d.dct_method = JDCT_IFAST;
    d.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&d);
    out.width = int(d.output_width);
    out.height = int(d.output_height);
    out.components = d.output_components;
    const size_t row = size_t(out.width) * size_t(out.components);
    out.pixels.resize(row * size_t(out.height));
    while (d.output_scanline < d.output_height) {
        JSAMPROW line = out.pixels.data() + row * d.output_scanline;
        jpeg_read_scanlines(&d, &line, 1);
    }
    jpeg_finish_decompress(&d);
    out.warnings = trap.mgr.num_warnings;
    out.ok = true;
    jpeg_destroy_decompress(&d);
    return out;
}

}  // namespace fuzzref
