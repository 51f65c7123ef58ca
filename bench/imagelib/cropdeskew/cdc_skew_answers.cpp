// The engine's answers on a deskew page set, for the scorer beside the peers:
//   cdc_skew_answers PAGES OUT
// reads the deskew pages of a make_pages folder and writes OUT/NAME.answer with the skew
// and the crop's corners, timing backing measurement, preprocessing and detection.
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/pages/peer_pages.h"
#include "tests/imagelib/cropdeskew/side_detection.h"

namespace {

// A binary PGM or PPM.
bool ReadPnm(const std::string& path, std::vector<uint8_t>* px, int* w, int* h, int* channels)
{
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (!(f >> magic >> *w >> *h >> maxValue) || (magic != "P5" && magic != "P6") || maxValue != 255) return false;
    f.get();
    *channels = magic == "P6" ? 3 : 1;
    px->resize(size_t(*w) * size_t(*h) * size_t(*channels));
    return bool(f.read(reinterpret_cast<char*>(px->data()), std::streamsize(px->size())));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: cdc_skew_answers PAGES OUT\n");
        return 2;
    }
    for (const auto& page : pelvox::peers::ListPages(argv[1])) {
        if (page.family != "deskew") continue;
        std::vector<uint8_t> px;
        int w = 0, h = 0, channels = 0;
        if (!ReadPnm(page.image, &px, &w, &h, &channels)) continue;
        const pelvox::peers::Stopwatch clock;
        SideDetection side(px.data(), w, h, channels, page.dpi);
        std::array<double, 8> corners{};
        const bool cropped = side.crop(w, h, &corners);
        const double ms = clock.Milliseconds();
        // The set's angles turn clockwise as shown; the engine's the other way.
        std::ostringstream out;
        out << "angle " << -side.rs.info.dAngleLastA << "\n";
        if (cropped) {
            out << "corners";
            for (double v : corners) out << ' ' << v;
            out << "\n";
        }
        pelvox::peers::WriteAnswer(argv[2], page.name, out.str(), ms);
    }
    return 0;
}
