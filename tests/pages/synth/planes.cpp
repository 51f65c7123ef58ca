/*
 * Raster operations on coverage planes and colour images: bilinear sampling, inking, quarter turns
 * and thresholding. Both rasters are row-major, so LayInk walks them by one flat index and needs
 * an image of the plane's size.
 */
#include "tests/pages/synth/planes.h"

#include <cmath>

namespace pelvox::synth {

float Plane::Sample(double x, double y, float outside) const
{
    // Floor, not a plain cast, keeps the weights right left of zero: x = -0.25 lies in cell -1
    // with weight 0.75 on its right neighbour.
    const double fx = std::floor(x), fy = std::floor(y);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const float ax = static_cast<float>(x - fx), ay = static_cast<float>(y - fy);
    auto get = [&](int xx, int yy) {
        return (xx < 0 || yy < 0 || xx >= width || yy >= height) ? outside : at(xx, yy);
    };
    const float top = get(x0, y0) * (1 - ax) + get(x0 + 1, y0) * ax;
    const float bottom = get(x0, y0 + 1) * (1 - ax) + get(x0 + 1, y0 + 1) * ax;
    return top * (1 - ay) + bottom * ay;
}

ColourImage::ColourImage(int w, int h, float r, float g, float b) : width(w), height(h), rgb(size_t(w) * h * 3)
{
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
}

void LayInk(ColourImage& image, const Plane& cover, Rgb colour, float opacity)
{
    const float ink[3] = {colour.r / 255.f, colour.g / 255.f, colour.b / 255.f};
    for (size_t i = 0; i < cover.v.size(); ++i) {
        const float a = std::min(1.f, cover.v[i] * opacity);
        if (a <= 0) continue;
        // Half coverage of an ink channel of 0.2 multiplies the paper by 0.6.
        for (int c = 0; c < 3; ++c) image.rgb[i * 3 + c] *= 1 - a + a * ink[c];
    }
}

ColourImage TurnQuarters(const ColourImage& img, int quarters)
{
    // The second modulo brings negative turns into 0 to 3: -1 becomes 3.
    const int q = ((quarters % 4) + 4) % 4;
    if (q == 0) return img;
    const int W = q == 2 ? img.width : img.height, H = q == 2 ? img.height : img.width;
    ColourImage out(W, H, 0, 0, 0);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // For one clockwise turn the top left pixel (0, 0) goes to (height - 1, 0), the top
            // right corner.
            const int nx = q == 1 ? img.height - 1 - y : q == 2 ? img.width - 1 - x : y;
            const int ny = q == 1 ? x : q == 2 ? img.height - 1 - y : img.width - 1 - x;
            const float* s = img.px(x, y);
            float* d = out.px(nx, ny);
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    return out;
}

std::vector<uint8_t> MaskOf(const Plane& cover)
{
    std::vector<uint8_t> m(cover.v.size());
    for (size_t i = 0; i < m.size(); ++i) m[i] = cover.v[i] >= 0.5f ? 1 : 0;
    return m;
}

}  // namespace pelvox::synth
