// Painting a hole of the second punch-hole path over with the commonest colour around it.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>

#include "imagelib/cleanup/punch_hole_fill_path.h"
#include "imagelib/services/logger.h"

namespace {

// Paints a rectangle of an 8- or 24-bit image with the mean of the most frequent colour group in
// the five-pixel frame around it, plus slight noise. Frame pixels stream into FrameClusters, which
// sorts them into groups; the largest group gives the mean, and FillNoise varies it from pixel to
// pixel. A separate helper draws a one-pixel rectangle outline into an image of three bytes per
// pixel.
constexpr int kMaxClusters = 100;
constexpr uint32_t kLogFailure = 0x80000001;

// The noise generator of the fill, one per thread, initialised from the time once: the
// host's generator is left alone and the noise differs from run to run.
std::minstd_rand& FillNoise()
{
    thread_local std::minstd_rand generator(uint32_t(std::time(nullptr)) ^
                                            uint32_t(std::clock()) ^ uint32_t(reinterpret_cast<uintptr_t>(&generator)));
    return generator;
}

struct Cluster {
    int first[3];
    int64_t sum[3];
    int64_t count;
};

struct FrameClusters {
    int channels;
    Cluster clusters[kMaxClusters];
    int used = 0;

    void Add(const uint8_t* p)
    {
        for (int i = 0; i < used; ++i) {
            Cluster& c = clusters[i];
            bool close = true;
            // Closeness is measured to the group's first pixel, not to its running mean, so a
            // group cannot drift. A first gray of 100 takes 91 to 109; a 112 then opens a new
            // group, and a later 105 still joins the older one because the search stops at the
            // first match.
            for (int k = 0; k < channels; ++k) close = close && std::abs(p[k] - c.first[k]) <= 9;
            if (!close) continue;
            for (int k = 0; k < channels; ++k) c.sum[k] += p[k];
            ++c.count;
            return;
        }
        // With every slot taken, a pixel that matches no group is left out of the tally.
        if (used == kMaxClusters) return;
        Cluster& c = clusters[used++];
        for (int k = 0; k < channels; ++k) c.first[k] = c.sum[k] = p[k];
        c.count = 1;
    }
};

}  // namespace

int FPHRHoleRepair(int left, int top, int right, int bottom, uint8_t* image, int width, int height, int bits)
{
    if (!image || (bits != 8 && bits != 24)) return -1;
    const int channels = bits / 8;
    const int64_t bytesPerLine = int64_t(width) * channels;
    auto pixel = [&](int x, int y) { return image + int64_t(y) * bytesPerLine + int64_t(x) * channels; };
    auto inImage = [&](int x, int y) { return x >= 0 && y >= 0 && x < width && y < height; };

    FrameClusters frame;
    frame.channels = channels;
    for (int y = top - 5; y <= bottom + 5; ++y) {
        const bool band = y < top || y > bottom;
        for (int x = left - 5; x <= right + 5; ++x) {
            // The box itself is skipped so that the hole's own pixels have no vote: a 10 by 10 box
            // leaves 400 - 100 = 300 samples when the frame lies inside the image.
            if (!band && x >= left && x <= right) continue;
            if (inImage(x, y)) frame.Add(pixel(x, y));
        }
    }
    if (frame.used == 0) {
        MDBG(kLogFailure, "", "", "[%s:%d] %s Divide 0.\n", "FPHRMain", __LINE__, __func__);
        return -1;
    }
    const Cluster* best = &frame.clusters[0];
    // Strictly greater, so a tie goes to the group that was opened first.
    for (int i = 1; i < frame.used; ++i)
        if (frame.clusters[i].count > best->count) best = &frame.clusters[i];
    int mean[3] = {};
    for (int k = 0; k < channels; ++k) mean[k] = int(best->sum[k] / best->count);

    std::minstd_rand& noise = FillNoise();
    for (int y = std::max(0, top); y <= std::min(height - 1, bottom); ++y)
        for (int x = std::max(0, left); x <= std::min(width - 1, right); ++x) {
            // One shift of -5 to 5 serves all channels of a pixel, which varies its brightness and
            // not its tint.
            const int r = int(noise() % 11) - 5;
            uint8_t* p = pixel(x, y);
            for (int k = 0; k < channels; ++k) p[k] = uint8_t(std::clamp(mean[k] + r, 0, 255));
        }
    return 0;
}

void fphrDrawRect(int left, int top, int, int, int width, int height, uint8_t r, uint8_t g, uint8_t b,
                  uint8_t* image, int imageWidth)
{
    if (!image || width <= 0 || height <= 0 || top < 0) return;
    auto put = [&](int x, int y) {
        if (x < 0 || x >= imageWidth) return;
        uint8_t* p = image + (int64_t(y) * imageWidth + x) * 3;
        p[0] = r;
        p[1] = g;
        p[2] = b;
    };
    for (int x = left; x < left + width; ++x) {
        put(x, top);
        put(x, top + height - 1);
    }
    for (int y = top; y < top + height; ++y) {
        put(left, y);
        put(left + width - 1, y);
    }
}
