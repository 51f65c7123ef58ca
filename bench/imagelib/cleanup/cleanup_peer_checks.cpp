// Agreement and quality of the clean-up engines beside their peers, printed as tables:
//   filters: our convolution against OpenCV filter2D (same kernel, BORDER_REPLICATE);
//   YCbCr:   our forward conversion against the JFIF formula Pillow documents;
//   dot removal of rendered text with salt noise: ours, OpenCV's component-area filter,
//            ImageMagick -median 3 and unpaper's noise filter (dots left, ink kept);
//   PhotoGray's black and white points beside ImageMagick -auto-level.
// ImageMagick and unpaper run as processes on files in a private temporary folder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/imagelib/cleanup/a4_pages.h"
#include "imagelib/cleanup/dot_removal.h"
#include "imagelib/cleanup/filter_settings.h"
#include "imagelib/cleanup/gray_quality.h"
#include "imagelib/services/allocator.h"

#ifdef PELVOX_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef PELVOX_SYNTH_PAGES
#include "tests/pages/synth/page_families.h"
#endif

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // gray, or 0/1 ink for a bilevel image (1 = black)
};

std::string TempFolder()
{
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array, and
    // the result points into it until it is copied into the returned string.
    char pattern[] = "/tmp/pelvox-cleanup-peers-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "/tmp";
}

void WritePgm(const std::string& path, const Image& img)
{
    std::ofstream f(path, std::ios::binary);
    f << "P5\n" << img.width << " " << img.height << "\n255\n";
    f.write(reinterpret_cast<const char*>(img.pixels.data()), std::streamsize(img.pixels.size()));
}

void WritePbm(const std::string& path, const Image& ink)
{
    std::ofstream f(path, std::ios::binary);
    f << "P4\n" << ink.width << " " << ink.height << "\n";
    // PBM pads each row to a whole byte, puts the leftmost pixel in the top bit and stores black
    // as 1, so the ink values go in without inversion.
    const int row = (ink.width + 7) / 8;
    std::vector<uint8_t> bytes(size_t(row), 0);
    for (int y = 0; y < ink.height; ++y) {
        // The row buffer is reused and bits are only ever set in it, so ink from the previous row
        // would stay without this clearing.
        std::fill(bytes.begin(), bytes.end(), 0);
        for (int x = 0; x < ink.width; ++x)
            if (ink.pixels[size_t(y) * ink.width + x]) bytes[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        f.write(reinterpret_cast<const char*>(bytes.data()), row);
    }
}

// Reads P4 (as ink) or P5 (as gray); an empty image when the file is missing.
Image ReadPnm(const std::string& path)
{
    Image img;
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int maxValue = 1;
    // A missing file fails here, and the empty image it yields is what callers recognise by
    // comparing pixel counts.
    if (!(f >> magic >> img.width >> img.height)) return {};
    // Only the gray format has a maximum value in its header; reading one for P4 would swallow
    // pixel data.
    if (magic == "P5") f >> maxValue;
    // Exactly one whitespace byte separates the header from the data. Left unread, it would become
    // the first pixel byte and shift the rest.
    f.get();
    img.pixels.resize(size_t(img.width) * img.height);
    if (magic == "P5") {
        f.read(reinterpret_cast<char*>(img.pixels.data()), std::streamsize(img.pixels.size()));
    } else if (magic == "P4") {
        const int row = (img.width + 7) / 8;
        std::vector<uint8_t> bytes(static_cast<size_t>(row));
        for (int y = 0; y < img.height; ++y) {
            f.read(reinterpret_cast<char*>(bytes.data()), row);
            for (int x = 0; x < img.width; ++x) img.pixels[size_t(y) * img.width + x] = (bytes[size_t(x / 8)] >> (7 - x % 8)) & 1;
        }
    } else {
        return {};
    }
    return img;
}

// The shell's command -v exits with 0 only when it finds the tool.
bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

void FilterAgreement()
{
    std::printf("\n== Convolution against OpenCV filter2D (BORDER_REPLICATE), 600 x 800 crop of an A4 page ==\n");
#ifdef PELVOX_BENCH_OPENCV
    const auto page = A4GrayPage();
    const int w = 600, h = 800;
    std::vector<uint8_t> crop(size_t(w) * h);
    // The crop starts at column 900, row 1000, well inside the stroke area of the page, so the
    // kernels meet both strokes and paper.
    for (int y = 0; y < h; ++y)
        std::copy_n(page.begin() + std::ptrdiff_t(size_t(y + 1000) * kA4Width + 900), w, crop.begin() + std::ptrdiff_t(size_t(y) * w));
    std::printf("%-10s %-7s %9s %14s\n", "kernel", "radius", "max diff", "pixels off");
    for (int type : {kFilterWeighted, kFilterBox})
        for (int radius = 1; radius <= 7; ++radius) {
            int32_t k[kFilterMaxTaps], side, kh, count;
            // The 12 asks for weights with 12 fractional bits; the same number goes to our
            // convolution below, while the OpenCV kernel gets the weights divided by 4096. Both
            // sides so start from identical weights.
            fGetFixedFilter(k, &side, &kh, &count, type, radius, 12);
            std::vector<uint8_t> ours(crop.size());
            fConvolveAtCenter_8u(crop.data(), ours.data(), k, side, side, count, 8, 1, w, h, w, w, 12);
            cv::Mat kernel(side, side, CV_32F);
            for (int i = 0; i < count; ++i) kernel.at<float>(i / side, i % side) = float(k[i]) / 4096.0f;
            cv::Mat peer;
            // The depth of -1 keeps the 8-bit type of the input, so the two results can be
            // compared byte by byte. Replicated borders matter as well, because edge pixels are
            // included in the comparison.
            cv::filter2D(cv::Mat(h, w, CV_8UC1, crop.data()), peer, -1, kernel, {-1, -1}, 0, cv::BORDER_REPLICATE);
            int worst = 0;
            size_t off = 0;
            for (size_t i = 0; i < ours.size(); ++i) {
                // The output was allocated by filter2D and has no row gaps, which lets one index
                // run over both images.
                int d = std::abs(int(ours[i]) - int(peer.data[i]));
                worst = std::max(worst, d);
                off += d != 0;
            }
            std::printf("%-10s %-7d %9d %13.2f%%\n", type == kFilterBox ? "box" : "weighted", radius, worst,
                        100.0 * double(off) / double(ours.size()));
        }
#else
    std::printf("OpenCV not installed: skipped\n");
#endif
}

void YCbCrAgreement()
{
    std::printf("\n== YCbCr forward conversion against the JFIF formula (Pillow's), every 5th level of R, G, B ==\n");
    std::vector<uint8_t> rgb;
    // Steps of 5 from 0 to 255 give 52 levels per channel, so 52 * 52 * 52 = 140608 colours.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5) rgb.insert(rgb.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
    const int n = int(rgb.size() / 3);
    std::vector<uint8_t> ycc(rgb.size());
    // The colours are converted as one long row of n pixels, with n * 3 bytes per line on both
    // sides.
    fConvertRGBToYCbCr_8u_C3(rgb.data(), ycc.data(), 1, 8, 3, n, 1, n * 3, n * 3, 16);
    int worst[3] = {};
    for (int i = 0; i < n; ++i) {
        const double R = rgb[3 * i], G = rgb[3 * i + 1], B = rgb[3 * i + 2];
        // The reference is rounded and clamped before comparing: pure blue gives Cb = 128 + 127.5
        // = 255.5, which rounds to 256 and must be held at 255.
        const double want[3] = {0.299 * R + 0.587 * G + 0.114 * B, 128 - 0.168736 * R - 0.331264 * G + 0.5 * B,
                                128 + 0.5 * R - 0.418688 * G - 0.081312 * B};
        for (int k = 0; k < 3; ++k)
            worst[k] = std::max(worst[k], int(std::abs(ycc[3 * i + k] - std::clamp(std::round(want[k]), 0.0, 255.0))));
    }
    std::printf("pixels %d: max diff Y %d, Cb %d, Cr %d\n", n, worst[0], worst[1], worst[2]);
}

struct DotRemovalScore {
    double dotsLeft, inkKept;
};

DotRemovalScore Score(const Image& result, const Image& ink, const std::vector<size_t>& dots)
{
    // Both figures are percentages, of the added dots that survive and of the original ink that
    // survives. A tool that erases everything scores 0 on both, so the two must be read together.
    // The images must be of equal size, since one index serves them all.
    size_t left = 0, kept = 0, inkTotal = 0;
    for (size_t i : dots) left += result.pixels[i] != 0;
    for (size_t i = 0; i < ink.pixels.size(); ++i)
        if (ink.pixels[i]) inkTotal++, kept += result.pixels[i] != 0;
    // The floor of 1 avoids a division by zero on a page without dots or ink; the figure is then
    // 0.
    return {100.0 * double(left) / double(std::max<size_t>(1, dots.size())),
            100.0 * double(kept) / double(std::max<size_t>(1, inkTotal))};
}

Image OursDotRemoval(const Image& noisy)
{
    const int row = (noisy.width + 7) / 8;
    // The engine's format has 0 as black, the reverse of Image, so the page starts all white and
    // ink pixels clear their bits.
    std::vector<uint8_t> bits(size_t(row) * noisy.height, 0xFF);
    for (int y = 0; y < noisy.height; ++y)
        for (int x = 0; x < noisy.width; ++x)
            if (noisy.pixels[size_t(y) * noisy.width + x]) bits[size_t(y) * row + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
    uint8_t* out = nullptr;
    bwDespeckle(bits.data(), &out, uint32_t(noisy.width), uint32_t(noisy.height), 1, 1, kDotRemovalBW, 1);
    Image r{noisy.width, noisy.height, std::vector<uint8_t>(noisy.pixels.size())};
    // Unpacking inverts the bits back to 1 = ink, using the same row length as the input; the
    // engine's buffer can be freed only after this.
    for (int y = 0; y < noisy.height; ++y)
        for (int x = 0; x < noisy.width; ++x)
            r.pixels[size_t(y) * noisy.width + x] = !((out[size_t(y) * row + x / 8] >> (7 - x % 8)) & 1);
    FreeMemory(out);
    return r;
}

std::vector<Image> InkPages()
{
    std::vector<Image> pages;
#ifdef PELVOX_SYNTH_PAGES
    for (const auto& request : pelvox::synth::PageSet(34, 3, true)) {
        if (request.family != pelvox::synth::Family::kBinarise) continue;
        auto page = pelvox::synth::MakePage(request);
        // A page may carry several masks; only the one named ink becomes a test page, and it
        // serves as the truth for scoring.
        for (auto& [name, mask] : page.masks)
            if (name == "ink") pages.push_back({page.width, page.height, mask});
    }
#endif
    if (pages.empty()) {  // the procedural page's strokes
        const auto gray = A4GrayPage();
        Image ink{int(kA4Width), int(kA4Height), std::vector<uint8_t>(gray.size())};
        // The same threshold of 128 as in A4DottedBits: strokes are drawn at 30 to 49 and paper
        // stays above 200.
        for (size_t i = 0; i < gray.size(); ++i) ink.pixels[i] = gray[i] < 128;
        pages.push_back(ink);
    }
    return pages;
}

void DotRemovalQuality(const std::string& tmp)
{
    std::printf("\n== DotRemoval of rendered text with salt noise (isolated black pixels), r = 1 ==\n");
    std::printf("%-6s %-30s %12s %10s\n", "page", "tool", "dots left", "ink kept");
    int index = 0;
    for (const Image& ink : InkPages()) {
        Image noisy = ink;
        std::vector<size_t> dots;
        // Seeding by page index gives each page its own dots, and the same ones on each run.
        std::mt19937 rng(uint32_t(100 + index));
        // The cap on tries ends the search on pages so full of ink that 2000 free places can't be
        // found.
        for (int tries = 0; tries < 200000 && dots.size() < 2000; ++tries) {
            // Dots stay off the outermost pixels: for a width of 600, x runs from 1 to 598. The
            // image must be more than 2 pixels wide and high, or the modulus is not positive.
            const int x = 1 + int(rng() % uint32_t(ink.width - 2)), y = 1 + int(rng() % uint32_t(ink.height - 2));
            bool alone = true;
            // The 5 x 5 surroundings must be blank in the noisy page, not just in the ink, so a
            // dot also keeps clear of earlier dots. Two blank pixels then lie between it and
            // anything else, and removing it can't count as losing ink. Near the edge the clamp
            // looks at border pixels again instead of reading outside.
            for (int dy = -2; dy <= 2 && alone; ++dy)
                for (int dx = -2; dx <= 2 && alone; ++dx) {
                    const int yy = std::clamp(y + dy, 0, ink.height - 1), xx = std::clamp(x + dx, 0, ink.width - 1);
                    alone = !noisy.pixels[size_t(yy) * ink.width + xx];
                }
            if (!alone) continue;
            noisy.pixels[size_t(y) * ink.width + x] = 1;
            dots.push_back(size_t(y) * ink.width + x);
        }
        auto report = [&](const char* tool, const Image& result) {
            // An output that could not be read is empty, and a tool may also change the page size;
            // either would make Score index out of range, so such a row prints n/a.
            if (result.pixels.size() != ink.pixels.size()) {
                std::printf("%-6d %-30s %12s %10s\n", index, tool, "n/a", "n/a");
                return;
            }
            DotRemovalScore s = Score(result, ink, dots);
            std::printf("%-6d %-30s %11.1f%% %9.2f%%\n", index, tool, s.dotsLeft, s.inkKept);
        };
        // The untouched page is the baseline row: all of its dots are left and all ink is kept.
        report("none", noisy);
        report("ours (r 1, dotsNumber 1)", OursDotRemoval(noisy));
#ifdef PELVOX_BENCH_OPENCV
        {
            // The matrix shares the pixels of the noisy page; their 0 and 1 values are enough, as
            // any non-zero pixel is foreground.
            cv::Mat m(noisy.height, noisy.width, CV_8UC1, noisy.pixels.data()), labels, stats, centroids;
            const int n = cv::connectedComponentsWithStats(m, labels, stats, centroids, 8, CV_32S);
            Image r{noisy.width, noisy.height, std::vector<uint8_t>(noisy.pixels.size())};
            for (size_t i = 0; i < r.pixels.size(); ++i) {
                const int label = labels.at<int>(int(i / size_t(noisy.width)), int(i % size_t(noisy.width)));
                // Label 0 is the background and has a large area of its own, so it must be
                // excluded before the area test.
                r.pixels[i] = label > 0 && label < n && stats.at<int>(label, cv::CC_STAT_AREA) > 1;
            }
            report("OpenCV components, area > 1", r);
        }
#endif
        const std::string in = tmp + "/noisy.pbm", out = tmp + "/out.pbm";
        WritePbm(in, noisy);
        if (Have("convert") && std::system(("convert " + in + " -median 3 " + out + " 2>/dev/null").c_str()) == 0)
            report("ImageMagick -median 3", ReadPnm(out));
        // ImageMagick's result goes away before unpaper writes to the same path, so an old file
        // can't be scored under the wrong tool.
        std::remove(out.c_str());
        // The options switch off unpaper's scans, alignment, deskewing and other filters. Any
        // shift of the page would break the comparison, which goes pixel by pixel.
        if (Have("unpaper") &&
            std::system(("unpaper -q --overwrite --no-deskew --no-mask-scan --no-mask-center --no-border-scan "
                         "--no-border-align --no-blackfilter --no-grayfilter --no-blurfilter --noisefilter-intensity 1 " +
                         in + " " + out + " >/dev/null 2>&1")
                            .c_str()) == 0)
            report("unpaper noise filter", ReadPnm(out));
        ++index;
    }
}

// The black point is the highest input level mapped to 0, the white point the lowest
// mapped to 255 (-1 when no level is).
std::pair<int, int> Points(const Image& in, const Image& out)
{
    // 256 lies above any level and so marks that no white point was found. If inputs 40 and 50 map
    // to 0 while 220 and 230 map to 255, the result is 50 and 220.
    int black = -1, white = 256;
    for (size_t i = 0; i < in.pixels.size(); ++i) {
        if (out.pixels[i] == 0) black = std::max(black, int(in.pixels[i]));
        if (out.pixels[i] == 255) white = std::min(white, int(in.pixels[i]));
    }
    return {black, white > 255 ? -1 : white};
}

void GrayQualityPoints(const std::string& tmp)
{
    std::printf("\n== PhotoGray black and white points beside ImageMagick -auto-level ==\n");
    std::printf("%-6s %-12s %-22s %-22s\n", "page", "input range", "ours black / white", "-auto-level black / white");
    std::vector<Image> pages;
#ifdef PELVOX_SYNTH_PAGES
    for (const auto& request : pelvox::synth::PageSet(34, 2, true)) {
        auto page = pelvox::synth::MakePage(request);
        // Colour pages are left out because PhotoGray is given one byte per pixel here.
        if (!page.colour) pages.push_back({page.width, page.height, page.pixels});
    }
#endif
    pages.push_back({int(kA4Width), int(kA4Height), A4GrayPage()});
    int index = 0;
    for (const Image& in : pages) {
        Image ours{in.width, in.height, std::vector<uint8_t>(in.pixels.size())};
        PhotoGray(ours.pixels.data(), in.pixels.data(), uint64_t(in.width), uint64_t(in.height));
        const auto [lo, hi] = std::minmax_element(in.pixels.begin(), in.pixels.end());
        const auto o = Points(in, ours);
        std::string peer = "n/a";
        const std::string file = tmp + "/gray.pgm", out = tmp + "/level.pgm";
        WritePgm(file, in);
        // A depth of 8 makes ImageMagick write one byte per sample, the only gray layout ReadPnm
        // reads.
        if (Have("convert") && std::system(("convert " + file + " -auto-level -depth 8 " + out + " 2>/dev/null").c_str()) == 0) {
            const Image magick = ReadPnm(out);
            // Points walks both images with one index, so a result of another size leaves the peer
            // column at n/a.
            if (magick.pixels.size() == in.pixels.size()) {
                const auto m = Points(in, magick);
                peer = std::to_string(m.first) + " / " + std::to_string(m.second);
            }
        }
        std::printf("%-6d %3d..%-8d %-22s %-22s\n", index++, int(*lo), int(*hi),
                    (std::to_string(o.first) + " / " + std::to_string(o.second)).c_str(), peer.c_str());
    }
}

}  // namespace

int main()
{
    // The folder has to exist before the last two checks, which exchange image files with the
    // external tools through it.
    const std::string tmp = TempFolder();
    FilterAgreement();
    YCbCrAgreement();
    DotRemovalQuality(tmp);
    GrayQualityPoints(tmp);
    std::system(("rm -rf '" + tmp + "'").c_str());
    return 0;
}
