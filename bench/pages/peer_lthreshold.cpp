// The library's own dynamic threshold as the backend calls it for lineart: lThreshold on
// the binarisation pages, colour pages first turned gray by the engine's luminance
// (the scanner delivers gray for lineart). BACKGROUND is the backing colour the backend
// names: 255 for a feeder with white backing, 0 (the default) as the record comes cleared.
// MODE is the record's BW.Mode: 1 (the default) for the first engine, 10 for the second.
//   peer_lthreshold PAGES ANSWERS [SENSITIVITY [BACKGROUND [MODE]]]
#include <cstdlib>

#include "bench/pages/peer_pages.h"
#include "veltro/nidata.h"
#include "tests/pages/pnm_file.h"

extern "C" int64_t lThreshold(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);

namespace {

std::vector<uint8_t> Gray(const pelvox::pages::PnmImage& img)
{
    if (img.bitsPerPixel == 8) return img.data;
    std::vector<uint8_t> g(size_t(img.width) * img.height);
    for (size_t i = 0; i < g.size(); ++i) {
        const uint8_t* p = &img.data[3 * i];
        g[i] = uint8_t((3 * p[0] + 6 * p[1] + p[2]) / 10);
    }
    return g;
}

NIDATA LineartRecord(const pelvox::pages::PnmImage& img, int dpi, uint8_t sensitivity, uint8_t background, uint8_t mode)
{
    NIDATA ni{};
    ni.InImage.BackgroundColor = background;
    ni.InImage.ScanMode = kModeGray;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.SamplePerPixel = 1;
    ni.InImage.Pixel = img.width;
    ni.InImage.Line = img.height;
    ni.InImage.BytesPerLine = img.width;
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(dpi);
    ni.OutImage.OutMode = 1;
    ni.OutImage.BW.Mode = mode;
    ni.OutImage.BW.BWThreshold = 128;
    ni.OutImage.BW.DyThreshold = sensitivity;
    ni.OutImage.BW.BytesPerLine = uint16_t(img.width / 8);
    return ni;
}

// The engine packs whole bytes (set = white); the mask file wants one byte a pixel, and
// the columns past the last whole byte are left white.
void WriteInk(const std::string& path, const std::vector<uint8_t>& bits, int bytesPerLine, uint32_t w, uint32_t h)
{
    std::vector<uint8_t> ink(size_t(w) * h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < uint32_t(bytesPerLine) * 8 && x < w; ++x)
            ink[size_t(y) * w + x] = (bits[size_t(y) * bytesPerLine + x / 8] >> (7 - x % 8)) & 1 ? 0 : 1;
    pelvox::synth::WriteMask(path, int(w), int(h), ink);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 6) {
        std::fprintf(stderr, "usage: peer_lthreshold PAGES ANSWERS [SENSITIVITY [BACKGROUND [MODE]]]\n");
        return 2;
    }
    const std::string answers = argv[2];
    const uint8_t sensitivity = uint8_t(argc >= 4 ? std::atoi(argv[3]) : 20);
    const uint8_t background = uint8_t(argc >= 5 ? std::atoi(argv[4]) : 0);
    const uint8_t mode = uint8_t(argc == 6 ? std::atoi(argv[5]) : 1);
    std::filesystem::create_directories(answers);
    for (const pelvox::peers::PageFile& p : pelvox::peers::ListPages(argv[1])) {
        if (p.family != "binarise") continue;
        pelvox::pages::PnmImage img;
        if (!pelvox::pages::ReadPnmReporting(p.image, &img)) continue;
        pelvox::peers::Stopwatch clock;
        std::vector<uint8_t> gray = Gray(img);
        NIDATA ni = LineartRecord(img, p.dpi, sensitivity, background, mode);
        std::vector<uint8_t> bits(size_t(ni.OutImage.BW.BytesPerLine) * img.height);
        void* dst = bits.data();
        int64_t status = 0;
        const int64_t rc = lThreshold(gray.data(), &dst, &ni, nullptr, &status);
        const double ms = clock.Milliseconds();
        if (rc != 0) {
            std::fprintf(stderr, "%s: lThreshold %lld, status %lld\n", p.name.c_str(), (long long)rc, (long long)status);
            continue;
        }
        WriteInk(answers + "/" + p.name + ".ink.pbm", bits, ni.OutImage.BW.BytesPerLine, img.width, img.height);
        pelvox::peers::WriteAnswer(answers, p.name, "", ms);
    }
    return 0;
}
