// Answers the binarise pages of a rendered set for the scorer: the dynamic-threshold
// engine's first and second generation, and a global Otsu threshold as the plain
// automatic baseline.
//   binarise_pages PAGES OUT   (writes OUT/orvel, OUT/orvel2, OUT/otsu)
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/pages/peer_pages.h"
#include "imagelib/threshold/orvel.h"
#include "tests/pages/pnm_file.h"
#include "tests/pages/synth/page_files.h"

namespace {

// 1-bit rows, a set bit white, as a P4 file whose set bits are ink.
void writeInk(const std::string& path, const std::vector<uint8_t>& bits, uint32_t width, uint32_t height,
              uint32_t bytesPerLine)
{
    std::ofstream f(path, std::ios::binary);
    f << "P4\n" << width << " " << height << "\n";
    const uint32_t rowBytes = (width + 7) / 8;
    std::vector<uint8_t> row(rowBytes);
    for (uint32_t y = 0; y < height; ++y) {
        // P4 counts a set bit as black, so the bytes are inverted. Columns beyond the source row
        // are written as 0, which is no ink. The spare bits after the last pixel are inverted too,
        // but P4 readers ignore them.
        for (uint32_t b = 0; b < rowBytes; ++b)
            row[b] = b < bytesPerLine ? uint8_t(~bits[size_t(y) * bytesPerLine + b]) : 0;
        f.write(reinterpret_cast<const char*>(row.data()), rowBytes);
    }
}

// Gray data is returned as a copy; anything else is read as three bytes per pixel without row
// padding.
std::vector<uint8_t> luminance(const pelvox::pages::PnmImage& img)
{
    if (img.bitsPerPixel == 8)
        return img.data;
    std::vector<uint8_t> gray(size_t(img.width) * img.height);
    // The weights 3, 6 and 1 sum to 10, so white stays 255 and the result fits a byte: (200, 100,
    // 50) gives 1250 / 10 = 125.
    for (size_t i = 0; i < gray.size(); ++i)
        gray[i] = uint8_t((3 * img.data[3 * i] + 6 * img.data[3 * i + 1] + img.data[3 * i + 2]) / 10);
    return gray;
}

// Tries each gray level as the split and keeps the one with the largest variance between the two
// classes, then packs the page with a set bit for white. The row length goes back through bpl.
std::vector<uint8_t> otsu(const std::vector<uint8_t>& gray, uint32_t width, uint32_t height, uint32_t& bpl)
{
    double hist[256] = {};
    for (uint8_t v : gray)
        ++hist[v];
    const double total = double(gray.size());
    double sumAll = 0;
    for (int v = 0; v < 256; ++v)
        sumAll += v * hist[v];
    double wB = 0, sumB = 0, best = -1;
    // A page of a single gray value offers no split and keeps 128, so a uniform 235 comes out
    // white and a uniform 100 comes out as ink.
    int level = 128;
    for (int t = 0; t < 256; ++t) {
        wB += hist[t];
        // With one class empty, a mean below would divide by zero. Skipping the sum loses nothing:
        // either no pixel has been counted yet, or no later level can split the page.
        if (wB == 0 || wB == total)
            continue;
        sumB += t * hist[t];
        const double mB = sumB / wB, mF = (sumAll - sumB) / (total - wB);
        const double between = wB * (total - wB) * (mB - mF) * (mB - mF);
        // The strict comparison keeps the lowest of equal splits. Two pixels at 10 and two at 200
        // score 2 * 2 * 190 * 190 = 144400 for t from 10 to 199, and the level stays 10.
        if (between > best) {
            best = between;
            level = t;
        }
    }
    bpl = (width + 7) / 8;
    std::vector<uint8_t> bits(size_t(bpl) * height, 0);
    // A pixel equal to the level belongs to the dark class and leaves its bit clear. The leftmost
    // pixel is the high bit: x = 10 sets 0x20 in byte 1.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (gray[size_t(y) * width + x] > level)
                bits[size_t(y) * bpl + x / 8] |= uint8_t(0x80 >> (x % 8));
    return bits;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PAGES OUT\n", argv[0]);
        return 2;
    }
    const std::string pages = argv[1], out = argv[2];
    for (const pelvox::peers::PageFile& p : pelvox::peers::ListPages(pages)) {
        if (p.family != "binarise")
            continue;
        pelvox::pages::PnmImage img;
        if (!pelvox::pages::ReadPnmReporting(p.image, &img))
            continue;
        // The page's .truth entry for dpi has to begin with a number, since std::stoi throws
        // otherwise and nothing here catches it.
        const uint16_t dpi = uint16_t(std::stoi(pelvox::synth::ReadKeyValues(pages + "/" + p.name + ".truth")["dpi"]));
        for (const uint8_t mode : {uint8_t(1), uint8_t(10)}) {
            // The record is built afresh for each mode, so nothing written to it in the first run
            // reaches the second, and fields not set below are zero.
            NIDATA ni{};
            ni.InImage.ScanMode = img.bitsPerPixel == 8 ? kModeGray : kModeRGB;
            ni.InImage.BitsPerPixel = uint8_t(img.bitsPerPixel);
            ni.InImage.SamplePerPixel = img.bitsPerPixel == 8 ? 1 : 3;
            ni.InImage.Pixel = img.width;
            ni.InImage.Line = img.height;
            ni.InImage.BytesPerLine = img.width * (img.bitsPerPixel / 8);
            ni.InImage.XRes = ni.InImage.YRes = dpi;
            ni.InImage.BackgroundColor = 255;
            ni.OutImage.OutMode = 1;
            ni.OutImage.BW.Mode = mode;
            ni.OutImage.BW.DyThreshold = 20;
            const uint32_t bpl = (img.width + 7) / 8;
            ni.OutImage.BW.BytesPerLine = uint16_t(bpl);
            // Starting from all ones means that any row the engine leaves untouched reads as
            // white.
            std::vector<uint8_t> bits(size_t(bpl) * img.height, 0xFF);
            int64_t status = 0;
            // Reset before each timed run, ahead of the stopwatch, so the reset itself is not part
            // of the reported time.
            OrvelResetEngine();
            const pelvox::peers::Stopwatch clock;
            const int64_t msg = DoOrvel(bits.data(), img.data.data(), &ni, img.height, &status, 0);
            const double ms = clock.Milliseconds();
            const std::string folder = out + (mode == 10 ? "/orvel2" : "/orvel");
            // The time is recorded even when the engine answers with an error; the ink file is
            // written just for an answer of 0.
            pelvox::peers::WriteAnswer(folder, p.name, "", ms);
            if (msg == 0)
                writeInk(folder + "/" + p.name + ".ink.pbm", bits, img.width, img.height, bpl);
            else
                std::fprintf(stderr, "%s: mode %d answered %lld\n", p.name.c_str(), mode, (long long)msg);
        }
        // The gray conversion counts towards Otsu's time, because the engine is likewise handed
        // the colour pixels unconverted. Writing the files stays outside.
        const pelvox::peers::Stopwatch clock;
        uint32_t bpl = 0;
        const std::vector<uint8_t> bits = otsu(luminance(img), img.width, img.height, bpl);
        const double ms = clock.Milliseconds();
        pelvox::peers::WriteAnswer(out + "/otsu", p.name, "", ms);
        writeInk(out + "/otsu/" + p.name + ".ink.pbm", bits, img.width, img.height, bpl);
    }
    return 0;
}
