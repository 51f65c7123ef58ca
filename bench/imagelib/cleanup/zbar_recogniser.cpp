// Turns the bottom-up bitmap into top-down gray rows for zbar and packs its symbols:
// count, then type, text length, text, outline point count and points.
#include "bench/imagelib/cleanup/zbar_recogniser.h"

#include <zbar.h>

#include <cstring>
#include <vector>

#include "imagelib/services/allocator.h"

using namespace zbar;  // the C interface lives in this namespace under C++

namespace {

// Copied bytewise because header fields need not be aligned for a direct read.
uint32_t read32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The bitmap starts at its info header, with no file header before it: bits per pixel at byte 14,
// image size at byte 20.
std::vector<uint8_t> grayRows(const uint8_t* bitmap, uint32_t size, int width, int height)
{
    const int bits = bitmap[14] | bitmap[15] << 8;
    // Dividing the image size by the height gives the row length with its padding included. The
    // test avoids dividing by a height of zero.
    const uint32_t imageSize = read32(bitmap + 20), stride = height ? imageSize / uint32_t(height) : 0;
    // Pixels are counted back from the end of the block, so the palette length need not be known.
    const uint8_t* rows = bitmap + size - imageSize;
    std::vector<uint8_t> gray(size_t(width) * height, 255);
    for (int y = 0; y < height; ++y) {
        // Bitmaps store the bottom row first.
        const uint8_t* row = rows + uint64_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            uint8_t& g = gray[size_t(y) * width + x];
            if (bits == 8) g = row[x];
            else if (bits == 24) g = uint8_t((29 * row[3 * x] + 150 * row[3 * x + 1] + 77 * row[3 * x + 2]) >> 8);
            else if (bits == 1) g = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
        }
    }
    return gray;
}

void append(std::vector<uint8_t>& out, const void* p, size_t n)
{
    auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

}  // namespace

// Recogniser for the barcode front end's hook; the five unnamed arguments are ignored. Returns
// null when no symbol is packed, otherwise a block from AllocateMemory that passes to the caller.
uint8_t* ZbarRecognise(const uint8_t* bitmap, uint32_t size, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    const int width = int(read32(bitmap + 4)), height = int(read32(bitmap + 8));
    std::vector<uint8_t> gray = grayRows(bitmap, size, width, height);
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(width), unsigned(height));
    // With no cleanup handler zbar leaves the buffer alone, so gray must outlive the image.
    zbar_image_set_data(image, gray.data(), gray.size(), nullptr);
    const int found = zbar_scan_image(scanner, image);
    std::vector<uint8_t> answer;
    int32_t count = 0;
    // Holds the place of the count, which is known only after the loop and written over these
    // bytes then.
    append(answer, &count, 4);
    for (const zbar_symbol_t* s = zbar_image_first_symbol(image); found > 0 && s; s = zbar_symbol_next(s)) {
        const int32_t type = zbar_symbol_get_type(s), length = int32_t(zbar_symbol_get_data_length(s));
        const int32_t points = int32_t(zbar_symbol_get_loc_size(s));
        // Symbols without an outline are neither packed nor counted.
        if (points < 1) continue;
        append(answer, &type, 4);
        append(answer, &length, 4);
        // The text is stored without a terminator; readers depend on the length before it.
        append(answer, zbar_symbol_get_data(s), size_t(length));
        append(answer, &points, 4);
        for (int32_t i = 0; i < points; ++i) {
            const float xy[2] = {float(zbar_symbol_get_loc_x(s, unsigned(i))), float(zbar_symbol_get_loc_y(s, unsigned(i)))};
            append(answer, xy, sizeof xy);
        }
        ++count;
    }
    // Symbols belong to the image, so their data had to be copied out before this.
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    if (count == 0) return nullptr;
    std::memcpy(answer.data(), &count, 4);
    auto* block = static_cast<uint8_t*>(AllocateMemory(nullptr, answer.size(), 0));
    if (block) std::memcpy(block, answer.data(), answer.size());
    return block;
}
