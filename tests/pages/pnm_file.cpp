// Binary PNM reading (Netpbm formats P4, P5, P6).
#include "tests/pages/pnm_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pelvox::pages {
namespace {

// Reads the next decimal header field, skipping blanks and '#' comments.
uint32_t HeaderNumber(const std::vector<uint8_t>& f, size_t& pos)
{
    // Loops because blanks and comments may alternate. The comment skip stops on the newline
    // itself, which the next round takes as a blank.
    for (;;) {
        while (pos < f.size() && std::isspace(f[pos])) ++pos;
        if (pos < f.size() && f[pos] == '#') {
            while (pos < f.size() && f[pos] != '\n') ++pos;
            continue;
        }
        break;
    }
    // The digit loop stops once v reaches 0x10000000, so v cannot overflow 64 bits however long
    // the number is, and the cast to 32 bits loses nothing.
    uint64_t v = 0;
    const size_t start = pos;
    while (pos < f.size() && std::isdigit(f[pos]) && v < 0x10000000) v = v * 10 + (f[pos++] - '0');
    if (pos == start || v >= 0x10000000) throw std::runtime_error("bad PNM header");
    return static_cast<uint32_t>(v);
}

}  // namespace

PnmImage ReadPnm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (f.size() < 3 || f[0] != 'P' || (f[1] != '4' && f[1] != '5' && f[1] != '6'))
        throw std::runtime_error("not a binary PNM file: " + path);
    const char kind = static_cast<char>(f[1]);
    size_t pos = 2;
    PnmImage img;
    img.width = HeaderNumber(f, pos);
    img.height = HeaderNumber(f, pos);
    const uint32_t maxval = kind == '4' ? 1 : HeaderNumber(f, pos);
    if (maxval == 0 || maxval > 255 || img.width == 0 || img.height == 0 || img.width > 65535 || img.height > 65535)
        throw std::runtime_error("unsupported PNM size or depth: " + path);
    // HeaderNumber leaves pos right behind the last digit. Only one byte may go here: the samples
    // start next, and a sample can have the value of a blank.
    ++pos;  // the single blank after the header
    const size_t n = (size_t)img.width * img.height;
    if (kind == '4') {
        // Each P4 row is padded to whole bytes: a width of 10 takes 2 bytes.
        const size_t bpl = (img.width + 7) / 8;
        if (f.size() < pos + bpl * img.height) throw std::runtime_error("short PNM file: " + path);
        img.data.resize(n);
        // Bits run from the most significant down: x = 10 tests 0x20 in the row's second byte. A
        // set bit is black, hence 0.
        for (uint32_t y = 0; y < img.height; ++y)
            for (uint32_t x = 0; x < img.width; ++x)
                img.data[(size_t)y * img.width + x] = (f[pos + y * bpl + x / 8] & (0x80u >> (x % 8))) ? 0 : 255;
        return img;
    }
    img.bitsPerPixel = kind == '6' ? 24 : 8;
    const size_t bytes = n * (img.bitsPerPixel / 8);
    if (f.size() < pos + bytes) throw std::runtime_error("short PNM file: " + path);
    img.data.assign(f.begin() + pos, f.begin() + pos + bytes);
    // Clamping to maxval first keeps the result within 255. With maxval 15 a sample of 7 becomes 7
    // * 255 / 15 = 119.
    if (maxval != 255)
        for (uint8_t& v : img.data) v = static_cast<uint8_t>(std::min<uint32_t>(v, maxval) * 255u / maxval);
    return img;
}

bool ReadPnmReporting(const std::string& path, PnmImage* image)
{
    // When ReadPnm throws, the assignment never happens and *image keeps its old content.
    try {
        *image = ReadPnm(path);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
        return false;
    }
}

bool WritePnm(const std::string& path, uint32_t width, uint32_t height, int channels, const uint8_t* data)
{
    std::ofstream out(path, std::ios::binary);
    // Any count other than 3 gets the P5 header, while the length written follows `channels`, so
    // the caller must pass 1 or 3.
    out << (channels == 3 ? "P6\n" : "P5\n") << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size_t(width) * height * size_t(channels)));
    return bool(out);
}

}  // namespace pelvox::pages
