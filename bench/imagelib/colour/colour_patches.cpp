// Colour patches of known RGB and area on noisy paper: the colours our detection finds
// beside OpenCV's k-means with as many clusters, as RGB and area errors of each patch.
//   colour_patches [PAGES]
#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "imagelib/colour/bgp_detect.h"

namespace {

// 850 by 1100 pixels at 100 dpi is a page of 8.5 by 11 inches.
constexpr int kW = 850, kH = 1100, kRes = 100;

struct Patch {
    int r, g, b;
    double area;  // percent of the page
};

struct Found {
    int r, g, b;
    double area;
};

// Sums over all pages. They are divided only when printed, by the number of patches that found a
// match.
struct Errors {
    double rgb = 0, area = 0;
    int missed = 0;
};

// Each patch takes the nearest found colour within 60 levels (sum over channels).
void Score(const std::vector<Patch>& truth, const std::vector<Found>& found, Errors* e)
{
    for (const Patch& p : truth) {
        // Starting at 61 with a strict comparison accepts a distance of 60 and refuses 61. On a
        // tie the earlier found colour stays. A found colour is not used up by a match, so two
        // patches may take the same one.
        int best = -1, bestD = 61;
        for (size_t i = 0; i < found.size(); ++i) {
            const int d = std::abs(found[i].r - p.r) + std::abs(found[i].g - p.g) + std::abs(found[i].b - p.b);
            if (d < bestD) bestD = d, best = int(i);
        }
        // A missed patch adds nothing to the two error sums, so the averages must be read together
        // with the missed count.
        if (best < 0) {
            ++e->missed;
            continue;
        }
        // The distance sums three channels, so a distance of 30 counts as 10 levels per channel.
        e->rgb += bestD / 3.0;
        e->area += std::abs(found[size_t(best)].area - p.area);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int pages = argc > 1 ? std::atoi(argv[1]) : 10;
    // The fixed seed repeats the same pages on each run of the program.
    std::mt19937 rnd(7);
    Errors ours, kmeans;
    int patchesTotal = 0;
    for (int page = 0; page < pages; ++page) {
        std::vector<uint8_t> img(size_t(kW) * kH * 3);
        std::vector<Patch> truth;
        const int n = 2 + int(rnd() % 3);
        // Paper, then n bands of distinct saturated colours.
        const int paper = 225 + int(rnd() % 25);
        truth.push_back({paper, paper, paper - 5, 0});
        // Two extra band heights leave paper above and below. With n = 3 the height is 1100 / 5 =
        // 220: rows 0 to 219 are paper, 220 to 879 hold the three bands, and the rest is paper.
        const int bandH = kH / (n + 2);
        for (int i = 0; i < n; ++i) {
            const int hue = int(rnd() % 6);
            // The high level is 150..229 and the low one 20..79, so they differ by at least 71.
            const int hi = 150 + int(rnd() % 80), lo = 20 + int(rnd() % 60);
            const int rgb[6][3] = {{hi, lo, lo}, {lo, hi, lo}, {lo, lo, hi}, {hi, hi, lo}, {lo, hi, hi}, {hi, lo, hi}};
            truth.push_back({rgb[hue][0], rgb[hue][1], rgb[hue][2], 0});
        }
        std::normal_distribution<double> noise(0, 2.5);
        // Eight counters are enough: truth holds the paper and at most four bands.
        size_t counts[8] = {};
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int band = y / bandH - 1;
                // Index 0 is the paper, which also takes the side margins; bands cover only x =
                // 107 to 742.
                const int k = band >= 0 && band < n && x > kW / 8 && x < kW * 7 / 8 ? band + 1 : 0;
                ++counts[k];
                for (int c = 0; c < 3; ++c) {
                    const int v = (c == 0 ? truth[size_t(k)].r : c == 1 ? truth[size_t(k)].g : truth[size_t(k)].b) +
                                  int(noise(rnd));
                    // Without the clamp, paper at 249 with noise of +8 would give 257 and wrap to
                    // 1, a black speck.
                    img[(size_t(y) * kW + x) * 3 + c] = uint8_t(std::clamp(v, 0, 255));
                }
            }
        // Areas come from the pixels really painted, so they sum to 100 percent; 233,750 of the
        // 935,000 pixels are 25.
        for (size_t k = 0; k < truth.size(); ++k) truth[k].area = 100.0 * counts[k] / (double(kW) * kH);
        patchesTotal += int(truth.size());

        BGPParameter p{};
        p.lMode = 3;
        std::vector<BGPColorInfo> colours(16);
        int32_t count = 0;
        KZBGPColorDetection(&p, &count, int32_t(truth.size()), colours.data(), img.data(), 8, 3, 1, kW, kH, kW * 3,
                            kRes, kRes, kRes, 0, nullptr, 0, 0, nullptr, 0);
        std::vector<Found> found;
        for (int i = 0; i < count; ++i)
            found.push_back({colours[size_t(i)].R, colours[size_t(i)].G, colours[size_t(i)].B,
                             double(colours[size_t(i)].lRegionSizeRatio)});
        Score(truth, found, &ours);

        // OpenCV's k-means wants float samples, here one row per pixel and one column per channel.
        cv::Mat samples(kW * kH, 3, CV_32F);
        for (int i = 0; i < kW * kH; ++i)
            for (int c = 0; c < 3; ++c) samples.at<float>(i, c) = img[size_t(i) * 3 + size_t(c)];
        cv::Mat labels, centres;
        cv::theRNG() = cv::RNG(7);   // the same k-means start every run
        // k-means is told how many colours there are; our detection finds that itself.
        const cv::TermCriteria until(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 20, 0.5);
        // Each of the three attempts ends after 20 rounds or once the centres move less than 0.5,
        // and the most compact clustering is kept.
        cv::kmeans(samples, int(truth.size()), labels, until, 3, cv::KMEANS_PP_CENTERS, centres);
        std::vector<Found> clusters(truth.size());
        std::vector<size_t> members(truth.size(), 0);
        for (int i = 0; i < kW * kH; ++i) ++members[size_t(labels.at<int>(i))];
        // Adding 0.5 before the cut to int rounds to nearest, since centres are not negative:
        // 227.6 becomes 228.
        for (size_t k = 0; k < truth.size(); ++k)
            clusters[k] = {int(centres.at<float>(int(k), 0) + 0.5f), int(centres.at<float>(int(k), 1) + 0.5f),
                           int(centres.at<float>(int(k), 2) + 0.5f), 100.0 * members[k] / (double(kW) * kH)};
        Score(truth, clusters, &kmeans);
    }
    const auto row = [&](const char* tool, const Errors& e) {
        // With no match at all the row prints 0.0 instead of dividing by zero.
        const int hit = patchesTotal - e.missed;
        std::printf("%-16s %6d %7d %12.2f %14.2f\n", tool, patchesTotal, e.missed, hit ? e.rgb / hit : 0.0,
                    hit ? e.area / hit : 0.0);
    };
    std::printf("%-16s %6s %7s %12s %14s\n", "tool", "colours", "missed", "RGB err/ch", "area err (%)");
    row("ours", ours);
    row("opencv-kmeans", kmeans);
    return 0;
}
