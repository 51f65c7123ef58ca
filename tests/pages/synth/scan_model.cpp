/*
 * Turns an ideal colour image into the bytes a scanner would deliver. DrawScanModel picks the
 * parameters, ApplyPaperTexture scales a sheet by fibre noise, ApplySensor adds blur, lamp
 * fall-off, streaks and noise, and Deliver rounds to 8 bits and applies the JPEG. The random steps
 * draw from the stream the caller passes in, so the number and order of draws are part of the
 * result: an added or moved draw changes the values after it.
 */
#include "tests/pages/synth/scan_model.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelvox::synth {
namespace {

// Runs the Gaussian as two passes, along rows into tmp and then along columns back into the image.
// Past the border the edge pixel is repeated, so margins do not darken.
void Blur(ColourImage& img, double sigma)
{
    if (sigma < 0.05) return;
    // Three sigmas each way: a sigma of 0.7 gives a radius of 3 and 7 weights.
    const int r = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> k(2 * r + 1);
    float sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[i + r] = float(std::exp(-i * i / (2 * sigma * sigma)));
    // Weights that sum to one keep flat paper at its level.
    for (float& v : k) v /= sum;
    const int W = img.width, H = img.height;
    std::vector<float> tmp(img.rgb.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c) {
                float acc = 0;
                for (int i = -r; i <= r; ++i) acc += k[i + r] * img.px(std::clamp(x + i, 0, W - 1), y)[c];
                tmp[(size_t(y) * W + x) * 3 + c] = acc;
            }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c) {
                float acc = 0;
                for (int i = -r; i <= r; ++i) acc += k[i + r] * tmp[(size_t(std::clamp(y + i, 0, H - 1)) * W + x) * 3 + c];
                img.px(x, y)[c] = acc;
            }
}

uint8_t Clip(float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

std::vector<uint8_t> JpegRoundTrip(const std::vector<uint8_t>& raw, int w, int h, int comps, int quality)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = comps;
    c.in_color_space = comps == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so that is set before; quality and DCT method come
    // after, since this call would overwrite them.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    c.dct_method = JDCT_ISLOW;   // the exact integer transform: the same bytes everywhere
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < h; ++y) {
        JSAMPROW row = const_cast<uint8_t*>(&raw[size_t(y) * w * comps]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);

    jpeg_decompress_struct d{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, buf, size);
    jpeg_read_header(&d, TRUE);
    d.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d);
    std::vector<uint8_t> out(raw.size());
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &out[size_t(d.output_scanline) * w * comps];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    // With buf starting null, jpeg_mem_dest allocated this buffer for the caller to free, and the
    // decoder read from it, so it goes last.
    free(buf);
    return out;
}

ScanModel DrawScanModel(PageRandom& r)
{
    ScanModel m;
    m.paperTexture = r.Uniform(1, 8);
    m.illumination = r.Uniform(0, 0.15);
    m.noise = r.Uniform(1, 5);
    m.streaks = r.Below(4);
    m.streakDepth = r.Uniform(8, 40);
    m.blur = r.Uniform(0.4, 1.2);
    m.jpegQuality = 75 + r.Below(21);
    return m;
}

ScanModel CleanScanModel()
{
    ScanModel m;
    m.paperTexture = 0;
    m.illumination = 0;
    m.noise = 0;
    m.blur = 0;
    m.jpegQuality = 0;
    return m;
}

void ApplyPaperTexture(ColourImage& sheet, const ScanModel& m, PageRandom& r)
{
    if (m.paperTexture <= 0) return;
    // Fibres run mostly along the sheet: noise smoothed along x more than along y.
    float along = 0;
    for (int y = 0; y < sheet.height; ++y)
        for (int x = 0; x < sheet.width; ++x) {
            // Each value keeps 0.7 of the one before, which smooths along the row and cuts the
            // deviation to about 0.42. With the factor 1.8 below, a texture of 4 moves white paper
            // by about 3 levels.
            along = 0.7f * along + 0.3f * float(r.Normal());
            const float f = 1.f + float(m.paperTexture / 255.0) * along * 1.8f;
            float* p = sheet.px(x, y);
            for (int c = 0; c < 3; ++c) p[c] *= f;
        }
}

void ApplySensor(ColourImage& img, const ScanModel& m, int dpi, PageRandom& r)
{
    // Sigma is given at 300 dpi, so 0.7 becomes 0.35 at 150 dpi. Blurring first leaves the streaks
    // and noise sharp.
    Blur(img, m.blur * dpi / 300.0);
    const int W = img.width;
    std::vector<float> gain(W);
    for (int x = 0; x < W; ++x) {
        // u runs from -1 to 1 across the width, so the loss is nil in the middle and full at the
        // ends: 0.15 leaves a gain of about 0.85 there.
        const double u = (x + 0.5) / W * 2 - 1;
        gain[x] = float(1 - m.illumination * u * u);
    }
    for (int s = 0; s < m.streaks; ++s) {
        // At 300 dpi a streak is 1 to 3 pixels wide. Streaks that overlap multiply and darken
        // further.
        const int x0 = r.Below(W), width = 1 + r.Below(std::max(1, dpi / 100));
        for (int x = x0; x < std::min(W, x0 + width); ++x) gain[x] *= float(1 - m.streakDepth / 255.0);
    }
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < W; ++x) {
            float* p = img.px(x, y);
            for (int c = 0; c < 3; ++c) p[c] = p[c] * gain[x] + float(m.noise * r.Normal());
        }
}

std::vector<uint8_t> Deliver(const ColourImage& img, bool colour, const ScanModel& m)
{
    const size_t n = size_t(img.width) * img.height;
    std::vector<uint8_t> out(n * (colour ? 3 : 1));
    for (size_t i = 0; i < n; ++i) {
        const float* p = &img.rgb[i * 3];
        if (colour) {
            for (int c = 0; c < 3; ++c) out[i * 3 + c] = Clip(p[c]);
        } else {
            out[i] = Clip(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]);
        }
    }
    if (m.jpegQuality > 0) return JpegRoundTrip(out, img.width, img.height, colour ? 3 : 1, m.jpegQuality);
    return out;
}

}  // namespace pelvox::synth
