// Colour dropout on rendered forms (red, green or blue form printed, black fill-ins).
//   dropout_pages drop PAGES ANSWERS      our DoAdvColorDrop, the form's colour given
//   dropout_pages auto PAGES ANSWERS      our automatic dropout, the colour found by itself
//   dropout_pages otsu PAGES ANSWERS      a global Otsu threshold of the luminance
//   dropout_pages score PAGES TOOL=ANSWERS ...
//   dropout_pages background PAGES        background processing of the tinted binarise
//                                         pages: ink kept byte for byte, paper made white
// An answer is NAME.ink.pbm or .pgm (dark = ink). The score gives per tool the ink's
// F-measure and the share of the form's colour removed (form pixels away from the ink
// that the answer leaves white).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/pages/peer_pages.h"
#include "imagelib/colour/auto_dropout.h"
#include "imagelib/colour/bgp_module.h"
#include "imagelib/colour/drop_keep.h"
#include "imagelib/services/allocator.h"
#include "tests/pages/pnm_file.h"
#include "tests/pages/score/page_score.h"

namespace {

using pelvox::pages::PnmImage;

// Any other text, the empty string included, selects 1, the value for red.
uint8_t ChannelOf(const std::string& colour) { return colour == "green" ? 2 : colour == "blue" ? 3 : 1; }

// Describes the page as tightly packed 24-bit rows and the answer as 1-bit rows. Answer adjusts
// the threshold afterwards for the automatic dropout.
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
    // Rounds up so that the last pixels of a row get a byte of their own: 1001 pixels need 126
    // bytes.
    ni.OutImage.BW.BytesPerLine = uint16_t((img.width + 7) / 8);
    return ni;
}

// 1-bit rows (set = white) into a mask (1 = ink).
std::vector<uint8_t> InkOfBits(const uint8_t* bits, size_t stride, uint32_t w, uint32_t h)
{
    std::vector<uint8_t> ink(size_t(w) * h);
    // The leftmost pixel is the highest bit of its byte: x = 10 is read from byte 1 shifted down
    // by 5. Padding bits beyond the width are not looked at.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) ink[size_t(y) * w + x] = (bits[y * stride + x / 8] >> (7 - x % 8)) & 1 ? 0 : 1;
    return ink;
}

// Builds a gray copy and its histogram in one pass, tries each level as the border between dark
// and light, and marks the pixels at or below the best one as ink.
std::vector<uint8_t> OtsuInk(const PnmImage& img)
{
    const size_t n = size_t(img.width) * img.height;
    std::vector<uint8_t> gray(n);
    uint64_t hist[256] = {};
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &img.data[3 * i];
        // The weights add up to 10, so white stays 255. The assignment inside the index stores the
        // gray value and counts it in one step.
        ++hist[gray[i] = uint8_t((3 * p[0] + 6 * p[1] + p[2]) / 10)];
    }
    double sum = 0, sumB = 0, wB = 0, best = -1;
    // Stays 128 when the page has a single gray value, because the search below then skips every
    // level.
    int level = 128;
    for (int t = 0; t < 256; ++t) sum += double(t) * hist[t];
    for (int t = 0; t < 256; ++t) {
        wB += hist[t];
        // One side of the split is empty here, and its mean would divide by zero.
        if (wB == 0 || wB == n) continue;
        sumB += double(t) * hist[t];
        const double mB = sumB / wB, mF = (sum - sumB) / (n - wB);
        // The variance between the two classes without its constant divisor n * n, which does not
        // move the maximum.
        const double between = wB * (n - wB) * (mB - mF) * (mB - mF);
        // The strict comparison keeps the lowest of equal levels. With only the values 30 and 240
        // on a page, levels 30 to 239 all score the same and 30 is chosen.
        if (between > best) best = between, level = t;
    }
    std::vector<uint8_t> ink(n);
    for (size_t i = 0; i < n; ++i) ink[i] = gray[i] <= level;
    return ink;
}

// Each colour-dropout page through `tool`, its ink mask written as the answer.
int Answer(const std::string& pages, const std::string& answers, const std::string& tool)
{
    for (const pelvox::peers::PageFile& p : pelvox::peers::ListPages(pages)) {
        if (p.family != "colour-dropout") continue;
        PnmImage img;
        if (!pelvox::pages::ReadPnmReporting(p.image, &img) || img.bitsPerPixel != 24) continue;
        // The truth file names the colour the form was printed in; without a "drop" entry the
        // filter falls back to red.
        const auto truth = pelvox::synth::ReadKeyValues(pages + "/" + p.name + ".truth");
        NIDATA ni = DropRecord(img, p.dpi, ChannelOf(truth.count("drop") ? truth.at("drop") : ""));
        const size_t stride = ni.OutImage.BW.BytesPerLine;
        int64_t status = 0, rc = 0;
        std::vector<uint8_t> ink;
        // The clock starts after the page is read and stops before the answer is written. For our
        // two engines it includes unpacking the bits into a mask.
        pelvox::peers::Stopwatch clock;
        if (tool == "otsu") {
            ink = OtsuInk(img);
        } else if (tool == "auto") {
            ni.OutImage.BW.DropThreshold = 10;
            uint8_t* out = nullptr;
            rc = AutoColorDropout(img.data.data(), int32_t(img.width), int32_t(img.height), uint16_t(p.dpi), 5, 0,
                                  nullptr, &out, &ni, &status);
            if (rc == 0) ink = InkOfBits(out, img.width / 8, img.width, img.height);
            // Released after a failed call as well; on success the pixels are already copied into
            // the mask.
            FreeMemory(out);
        } else {
            // This engine writes into a buffer of the caller, which must hold the rounded-up
            // stride for every line.
            std::vector<uint8_t> bits(stride * img.height);
            rc = DoAdvColorDrop(img.data.data(), bits.data(), &ni, &status);
            if (rc == 0) ink = InkOfBits(bits.data(), stride, img.width, img.height);
        }
        const double ms = clock.Milliseconds();
        // A failed page gets no answer written, and Score leaves a page without an answer out of
        // that tool's averages instead of counting it as zero.
        if (rc != 0) {
            std::fprintf(stderr, "%s: %s %lld\n", p.name.c_str(), tool.c_str(), (long long)rc);
            continue;
        }
        // The name must keep the page name and ".ink", because Score looks for its answers under
        // exactly that base.
        pelvox::synth::WriteMask(answers + "/" + p.name + ".ink.pbm", int(img.width), int(img.height), ink);
        pelvox::peers::WriteAnswer(answers, p.name, "", ms);
    }
    return 0;
}

// Tinted binarise pages: the background made white around ink kept byte for byte.
int Background(const std::string& pages)
{
    int n = 0;
    // The worst share starts at 1, the highest value possible, so the first page can only lower or
    // keep it.
    double inkSame = 0, paperWhite = 0, worstInk = 1, ms = 0;
    for (const pelvox::peers::PageFile& p : pelvox::peers::ListPages(pages)) {
        if (p.family != "binarise") continue;
        PnmImage img;
        std::vector<uint8_t> truth;
        if (!pelvox::pages::ReadPnmReporting(p.image, &img) || img.bitsPerPixel != 24) continue;
        pelvox::pages::PnmImage mask;
        if (!pelvox::pages::ReadPnmReporting(pages + "/" + p.name + ".ink.pbm", &mask)) continue;
        uint8_t* out = nullptr;
        int64_t status = 0;
        pelvox::peers::Stopwatch clock;
        // Apart from size and resolution, these are the settings that bench_colour.cpp times.
        const int64_t rc = bgpBackgroundProcess(img.data.data(), &out, 24, 1, img.width, img.height, img.width * 3,
                                                p.dpi, p.dpi, 1, 0, 0, 0, 0, 80, 100, 14, 7, 255, 255, 255, &status);
        ms += clock.Milliseconds();
        // A page counts only if both the return value and the status are zero.
        if (rc != 0 || status != 0) {
            std::fprintf(stderr, "%s: background %lld / %lld\n", p.name.c_str(), (long long)rc, (long long)status);
            FreeMemory(out);
            continue;
        }
        size_t ink = 0, same = 0, paper = 0, white = 0;
        // One mask byte stands for one pixel, three bytes in both images. The shared index works
        // only because rows have no padding and the mask has the page's size.
        for (size_t i = 0; i < mask.data.size(); ++i) {
            const uint8_t* a = &img.data[3 * i];
            const uint8_t* b = out + 3 * i;
            const bool equal = a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
            // Ink must keep all three bytes, and paper counts as white only at exactly 255, 255,
            // 255; a pixel at 254 does not.
            if (mask.data[i] < 128)
                ++ink, same += equal;
            else
                ++paper, white += b[0] == 255 && b[1] == 255 && b[2] == 255;
        }
        FreeMemory(out);
        // A page without ink scores 1 rather than dividing by zero, and so does one without paper.
        // With 950 of 1000 ink pixels unchanged the share is 0.95.
        const double share = ink ? double(same) / ink : 1;
        ++n, inkSame += share, worstInk = std::min(worstInk, share), paperWhite += paper ? double(white) / paper : 1;
    }
    if (n)
        std::printf("background: %d pages, ink byte-identical %.4f (worst %.4f), paper white %.4f, %.0f ms/page\n", n,
                    inkSame / n, worstInk, paperWhite / n, ms / n);
    return 0;
}

// Takes NAME.pbm when it exists and NAME.pgm otherwise, and turns the samples into 1 for dark and
// 0 for light. A missing file returns false, which Score treats as a page to pass over.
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
        // The split is at the first equals sign, so a path may contain another one but a tool name
        // may not. An argument without any is passed over.
        const char* eq = std::strchr(argv[a], '=');
        if (!eq) continue;
        const std::string tool(argv[a], size_t(eq - argv[a])), answers(eq + 1);
        int n = 0;
        double fSum = 0, fMin = 1, removedSum = 0, removedMin = 1;
        for (const pelvox::peers::PageFile& p : pelvox::peers::ListPages(pages)) {
            if (p.family != "colour-dropout") continue;
            std::vector<uint8_t> ink, drop, answer;
            // A page needs both truth masks and an answer of the same size. Tools may therefore be
            // averaged over different pages, which the pages column reveals.
            if (!ReadMask(pages + "/" + p.name + ".ink", &ink) || !ReadMask(pages + "/" + p.name + ".drop", &drop) ||
                !ReadMask(answers + "/" + p.name + ".ink", &answer) || answer.size() != ink.size())
                continue;
            const double f = pelvox::score::CompareMasks(ink, answer).f;
            size_t form = 0, left = 0;
            for (size_t i = 0; i < ink.size(); ++i)
                if (drop[i] && !ink[i]) ++form, left += answer[i];
            // If 100 of 2000 form pixels are still dark, 0.95 was removed. A page without form
            // pixels counts as fully removed.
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
    const std::string what = argc >= 2 ? argv[1] : "";
    // The mode is passed on as the tool name, and Answer treats whatever is neither "otsu" nor
    // "auto" as the plain drop. Too few arguments fall through to the usage text and exit code 2.
    if (argc >= 4 && (what == "drop" || what == "auto" || what == "otsu")) return Answer(argv[2], argv[3], what);
    if (argc >= 3 && what == "background") return Background(argv[2]);
    if (argc >= 4 && std::string(argv[1]) == "score") return Score(argv[2], argc - 3, argv + 3);
    std::fprintf(stderr, "usage: dropout_pages drop|auto|otsu PAGES ANSWERS | score PAGES TOOL=ANSWERS ... | "
                         "background PAGES\n");
    return 2;
}
