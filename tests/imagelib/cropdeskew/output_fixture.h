// A side's records and a strip for the output producers: a rendered strip, the output
// rectangle and orientation set by hand, and calls of either producer.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "imagelib/cropdeskew/background_switch_output.h"
#include "imagelib/cropdeskew/cdc_records.h"
#include "imagelib/cropdeskew/output_image.h"
#include "imagelib/cropdeskew/scan_info.h"

struct OutputFixture {
    CDCBackground bg;
    CDCIn in;
    CDCInfo info;
    CDCDocInfo doc;
    CDCOut out;
    int32_t width = 0, height = 0, channels = 1;
    std::vector<uint8_t> strip;
    std::vector<uint8_t> dst;
    int32_t dstChannels = 1, dstSeq = 0, srcSeq = 0;
    bool switchBackground = false;  // run the producer that switches the backing

    // A strip whose pixel (x, y) channel k is value(x, y, k).
    template <typename Value>
    OutputFixture(int32_t w, int32_t h, int32_t ch, Value value) : width(w), height(h), channels(ch)
    {
        in.XResolution = in.YResolution = 300;
        strip.resize(size_t(w) * h * ch);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                for (int32_t k = 0; k < ch; ++k) strip[(size_t(y) * w + x) * ch + k] = uint8_t(value(x, y, k));
        dstChannels = ch;
        srcSeq = dstSeq = ch == 1 ? 0 : 1;
    }
    ~OutputFixture() { cdcDeleteOutputInfo(out); }

    // Output rectangle (x0, y0) .. (x0 + w, y0 + h) of the deskewed frame, turned by orientation.
    void rect(int32_t x0, int32_t y0, int32_t w, int32_t h, double angle = 0, int32_t orientation = 0)
    {
        out.CropPosX_Beg = x0, out.CropPosX_End = x0 + w;
        out.CropPosY_Beg = y0, out.CropPosY_End = y0 + h;
        const bool turned = orientation == 90 || orientation == 270;
        out.OutWidth = turned ? h : w, out.OutHeight = turned ? w : h;
        out.nOutAngle = orientation;
        out.dOutAngleA = angle;
        doc.dDocAngle = angle;
    }
    int32_t dstBytesPerLine() const { return out.OutWidth * dstChannels; }
    const uint8_t* line(int32_t y) const { return strip.data() + size_t(y) * width * channels; }

    int run(const uint8_t* src, int32_t lines) { return run(src, lines, nullptr); }
    int run() { return run(strip.data(), height); }
    // dstOverride: write there instead of dst (e.g. the strip itself).
    int run(const uint8_t* src, int32_t lines, uint8_t* dstOverride)
    {
        dst.assign(size_t(dstBytesPerLine()) * out.OutHeight, 0xEE);
        auto* produce = switchBackground ? cdcGetOutputImageWithBgSwitch : cdcGetOutputImage;
        return produce(&bg, &in, &info, &doc, &out, src, dstOverride ? dstOverride : dst.data(), 8, channels, srcSeq,
                       dstChannels, dstSeq, width, lines, width * channels, dstBytesPerLine());
    }
    // Kept lines above the strip and look-ahead lines below it, taken from other buffers.
    void keep(const uint8_t* above, int32_t aboveLines, const uint8_t* below, int32_t belowLines)
    {
        in.pTopExImageA = const_cast<uint8_t*>(above), in.nTopExImageALines = aboveLines;
        in.pTopImageANext = const_cast<uint8_t*>(below), in.nTopImageANextLines = belowLines;
    }
    void release() { in.pTopExImageA = in.pTopImageANext = nullptr; }
};

// A smooth page: gradients and a few soft waves, no edges to alias.
inline int SmoothValue(int x, int y, int k)
{
    const double v = 128 + 60 * std::sin(x * 0.031 + k) * std::cos(y * 0.027) + 0.1 * (x - y);
    return int(std::lround(std::fmin(255, std::fmax(0, v))));
}
