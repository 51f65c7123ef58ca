// Colour dropout on rendered forms (red, green or blue form printed, black fill-ins).
//   dropout_pages drop PAGES ANSWERS      our DoAdvColorDrop, the form's colour dropped
//   dropout_pages score PAGES TOOL=ANSWERS ...
// An answer is NAME.ink.pbm or .pgm (dark = ink). The score gives per tool the ink's
// F-measure and the share of the form's colour removed (form pixels away from the ink
// that the answer leaves white).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/pages/peer_pages.h"
#include "imagelib/colour/drop_keep.h"
#include "tests/pages/pnm_file.h"
#include "tests/pages/score/page_score.h"

namespace {

using pelvox::pages::PnmImage;

uint8_t ChannelOf(const std::string& colour) { return colour == "green" ? 2 : colour == "blue" ? 3 : 1; }

NIDATA DropRecord(const PnmImage& img, int dpi, uint8_t filter)
{
    NIDATA ni{};
    ni.InImage.ScanMode = kModeRGB;
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.SamplePerPixel = 3;
    ni.InImage.Pixel = img.width;
    ni.InImage.Line = img.height;
    ni.InImage.BytesPerLine = img.width * 3;
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(dpi);
    ni.OutImage.OutMode = 1;
    ni.OutImage.BW.Mode = 1;  // through the dynamic threshold, as the backend's lineart
    ni.OutImage.BW.AdvDrop = 1;
    ni.OutImage.BW.ColorFilter = filter;
    ni.OutImage.BW.DropThreshold = 20;
    ni.OutImage.BW.BWThreshold = 128;
    ni.OutImage.BW.DyThreshold = 20;
    ni.OutImage.BW.BytesPerLine = uint16_t((img.width + 7) / 8);
    return ni;
}

int Drop(const std::string& pages, const std::string& answers)
{
    for (const pelvox::peers::PageFile& p : pelvox::peers::ListPages(pages)) {
        if (p.family != "colour-dropout") continue;
        PnmImage img;
        if (!pelvox::pages::ReadPnmReporting(p.image, &img) || img.bitsPerPixel != 24) continue;
        const auto truth = pelvox::synth::ReadKeyValues(pages + "/" + p.name + ".truth");
        NIDATA ni = DropRecord(img, p.dpi, ChannelOf(truth.count("drop") ? truth.at("drop") : ""));
        const size_t stride = ni.OutImage.BW.BytesPerLine;
        std::vector<uint8_t> bits(stride * img.height);
        int64_t status = 0;
        pelvox::peers::Stopwatch clock;
        const int64_t rc = DoAdvColorDrop(img.data.data(), bits.data(), &ni, &status);
        const double ms = clock.Milliseconds();
        if (rc != 0) {
            std::fprintf(stderr, "%s: DoAdvColorDrop %lld\n", p.name.c_str(), (long long)rc);
            continue;
        }
        std::vector<uint8_t> ink(size_t(img.width) * img.height);
        for (uint32_t y = 0; y < img.height; ++y)
            for (uint32_t x = 0; x < img.width; ++x)
                ink[size_t(y) * img.width + x] = (bits[y * stride + x / 8] >> (7 - x % 8)) & 1 ? 0 : 1;
        pelvox::synth::WriteMask(answers + "/" + p.name + ".ink.pbm", int(img.width), int(img.height), ink);
        pelvox::peers::WriteAnswer(answers, p.name, "", ms);
    }
    return 0;
}

bool ReadMask(const std::string& base, std::vector<uint8_t>* mask)
{
    const std::string path = std::filesystem::exists(base + ".pbm") ? base + ".pbm" : base + ".pgm";
    PnmImage img;
    if (!std::filesystem::exists(path) || !pelvox::pages::ReadPnmReporting(path, &img)) return false;
    mask->resize(img.data.size());
    for (size_t i = 0; i < img.data.size(); ++i) (*mask)[i] = img.data[i] < 128;
    return true;
}

int Score(const std::string& pages, int argc, char** argv)
{
    std::printf("%-24s %5s %8s %8s %8s %8s\n", "tool", "pages", "F-ink", "F-worst", "removed", "worst");
    for (int a = 0; a < argc; ++a) {
        const char* eq = std::strchr(argv[a], '=');
        if (!eq) continue;
        const std::string tool(argv[a], size_t(eq - argv[a])), answers(eq + 1);
        int n = 0;
        double fSum = 0, fMin = 1, removedSum = 0, removedMin = 1;
        for (const pelvox::peers::PageFile& p : pelvox::peers::ListPages(pages)) {
            if (p.family != "colour-dropout") continue;
            std::vector<uint8_t> ink, drop, answer;
            if (!ReadMask(pages + "/" + p.name + ".ink", &ink) || !ReadMask(pages + "/" + p.name + ".drop", &drop) ||
                !ReadMask(answers + "/" + p.name + ".ink", &answer) || answer.size() != ink.size())
                continue;
            const double f = pelvox::score::CompareMasks(ink, answer).f;
            size_t form = 0, left = 0;
            for (size_t i = 0; i < ink.size(); ++i)
                if (drop[i] && !ink[i]) ++form, left += answer[i];
            const double removed = form ? 1.0 - double(left) / form : 1.0;
            ++n, fSum += f, fMin = std::min(fMin, f), removedSum += removed, removedMin = std::min(removedMin, removed);
        }
        if (n) std::printf("%-24s %5d %8.4f %8.4f %8.4f %8.4f\n", tool.c_str(), n, fSum / n, fMin, removedSum / n,
                           removedMin);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::string(argv[1]) == "drop") return Drop(argv[2], argv[3]);
    if (argc >= 4 && std::string(argv[1]) == "score") return Score(argv[2], argc - 3, argv + 3);
    std::fprintf(stderr, "usage: dropout_pages drop PAGES ANSWERS | score PAGES TOOL=ANSWERS ...\n");
    return 2;
}
