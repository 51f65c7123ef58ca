// Rescan model: bilinear turn, separable Gaussian blur, Gaussian noise, libjpeg.
#include "bench/imagelib/cleanup/page_degrade.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "tests/pages/synth/scan_model.h"

namespace {

// Works backwards: for each output pixel it finds the point in the input that lands there, so the
// turned page has no gaps.
RgbPage turned(const RgbPage& in, double degrees)
{
    RgbPage out{in.width, in.height, std::vector<uint8_t>(in.pixels.size(), 255)};
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const double cx = in.width / 2.0, cy = in.height / 2.0;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const double sx = c * (x - cx) + s * (y - cy) + cx, sy = -s * (x - cx) + c * (y - cy) + cy;
            const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
            // A pixel whose four source neighbours are not all on the page is skipped and keeps
            // the 255 it was filled with, which makes the corners white.
            if (x0 < 0 || y0 < 0 || x0 + 1 >= in.width || y0 + 1 >= in.height) continue;
            const double fx = sx - x0, fy = sy - y0;
            for (int k = 0; k < 3; ++k) {
                auto at = [&](int xx, int yy) { return double(in.pixels[(size_t(yy) * in.width + xx) * 3 + k]); };
                const double v = (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
                                 (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
                out.pixels[(size_t(y) * in.width + x) * 3 + k] = uint8_t(std::lround(v));
            }
        }
    return out;
}

// Sigma must be above 0, since the weights divide by it; Degrade checks this before calling.
void blurred(RgbPage& p, double sigma)
{
    // Three sigmas on each side: sigma 0.8 gives radius 3 and 7 weights.
    const int radius = int(std::ceil(3 * sigma));
    std::vector<double> w(size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += w[size_t(i + radius)] = std::exp(-i * i / (2 * sigma * sigma));
    // With weights summing to 1, flat areas keep their level and results stay within 0 to 255.
    for (double& v : w) v /= sum;
    std::vector<uint8_t> tmp(p.pixels.size());
    auto pass = [&](const std::vector<uint8_t>& src, std::vector<uint8_t>& dst, int dx, int dy) {
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                for (int k = 0; k < 3; ++k) {
                    double v = 0;
                    for (int i = -radius; i <= radius; ++i) {
                        // Past the border the edge pixel is repeated, so the page does not darken
                        // at its rim.
                        const int xx = std::clamp(x + i * dx, 0, p.width - 1), yy = std::clamp(y + i * dy, 0, p.height - 1);
                        v += w[size_t(i + radius)] * src[(size_t(yy) * p.width + xx) * 3 + k];
                    }
                    dst[(size_t(y) * p.width + x) * 3 + k] = uint8_t(std::lround(v));
                }
    };
    pass(p.pixels, tmp, 1, 0);
    // The second pass reads tmp, as blurring in place would feed already changed pixels into their
    // neighbours.
    pass(tmp, p.pixels, 0, 1);
}

void noisy(RgbPage& p, double sigma, unsigned salt)
{
    std::mt19937 rng(salt);
    std::normal_distribution<double> n(0, sigma);
    // Clamped before the cast: 250 plus noise of 10 must end at 255, not wrap to 4.
    for (uint8_t& v : p.pixels) v = uint8_t(std::clamp(std::lround(v + n(rng)), 0L, 255L));
}

}  // namespace

RgbPage Degrade(const RgbPage& page, const Rescan& r)
{
    // The order matters: noise added after the blur is not smoothed away, and JPEG comes last so
    // that it also has to code the noise.
    RgbPage out = r.degrees != 0 ? turned(page, r.degrees) : page;
    if (r.blurSigma > 0) blurred(out, r.blurSigma);
    if (r.noise > 0) noisy(out, r.noise, r.salt);
    if (r.jpegQuality > 0) out.pixels = pelvox::synth::JpegRoundTrip(out.pixels, out.width, out.height, 3, r.jpegQuality);
    return out;
}
