// Profiles of the continuous-form cutter.
#include "imagelib/cropdeskew/cfp_profiles.h"

#include <cstdlib>
#include <initializer_list>

#include "imagelib/cleanup/common_helpers.h"
#include "imagelib/cropdeskew/cfp_log.h"

namespace {

// Reduces an image rectangle to one number per line or column, for searches that look for
// stretches and peaks. Each public builder passes a per-line body to BuildProfile, which validates
// the rectangle, prepares a PixelReader for the channel order and calls the body with the start of
// each line. A refused request returns before a body runs, so the profile is left as it was. No
// state is kept between calls.
constexpr int kBright = 64;

// Where R, G and B sit in a pixel; a gray image reads its one byte.
struct PixelReader {
    int channels = 1;
    int order[4] = {0, 0, 0, 0};

    // The second channel counts twice, so the sum is divided by 4 with a shift: R 100, G 200, B 60
    // gives (100 + 60 + 400) >> 2 = 140.
    int Luminance(const uint8_t* p) const
    {
        if (channels == 1) return p[0];
        return (p[order[0]] + p[order[2]] + 2 * p[order[1]]) >> 2;
    }
    int Channel(const uint8_t* p, int k) const { return p[order[k]]; }
};

// The product is taken in 64 bits so that a huge width can't wrap round and pass. Padding after
// the pixels of a line is allowed.
bool RectIsValid(const CfpRect& r)
{
    return r.depth == 8 && r.data && (r.channels == 1 || r.channels == 3 || r.channels == 4) &&
           r.width > 0 && r.height > 0 && int64_t(r.channels) * r.width <= r.bytesPerLine;
}

// 1 with the reader filled, else the refusal to return.
int ReaderOf(const CfpRect& r, bool hasProfile, PixelReader* reader)
{
    if (!RectIsValid(r) || !hasProfile) {
        CFP_LOG(kCfpLogError, "Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    reader->channels = r.channels;
    // Gray returns before the channel order is looked up, so the sequence of a gray rectangle is
    // ignored.
    if (r.channels == 1) return kCdcOk;
    return comGetRGBChannelSequence(r.channels, unsigned(r.sequence), reader->order);
}

// Finds colour edges that luminance misses: (100, 100, 100) and (140, 100, 60) both have luminance
// 100 but differ by 40 in two channels.
bool ChannelsDiffer(const PixelReader& px, const uint8_t* a, const uint8_t* b, int step)
{
    for (int k = 0; k < 3; ++k)
        if (std::abs(px.Channel(a, k) - px.Channel(b, k)) >= step) return true;
    return false;
}

// The offset is in bytes, and a step towards either neighbour is enough. Both neighbours are read
// from memory, so they must exist even at the rectangle's border.
bool IsEdge(const PixelReader& px, const uint8_t* p, int offset, const CfpEdgeParams& e)
{
    const int lum = px.Luminance(p);
    for (const uint8_t* q : {p - offset, p + offset}) {
        if (std::abs(lum - px.Luminance(q)) >= e.luminanceStep) return true;
        if (px.channels != 1 && ChannelsDiffer(px, p, q, e.channelStep)) return true;
    }
    return false;
}

bool IsDark(const PixelReader& px, const uint8_t* p, const CfpHoleParams& h)
{
    const int lum = px.Luminance(p);
    if (lum >= h.darkThreshold) return false;
    if (px.channels == 1) return true;
    // A dark but coloured pixel is no hole: (10, 10, 60) has luminance 22, and its third channel
    // is 38 away, too far for a tolerance of 20.
    for (int k = 0; k < 3; ++k)
        if (std::abs(px.Channel(p, k) - lum) >= h.neutralTolerance) return false;
    return true;
}

int LongestChord(const PixelReader& px, const uint8_t* line, int width, const CfpHoleParams& h)
{
    // A negative direction walks the line backwards from the pixel passed in.
    const int step = px.channels * h.direction;
    const uint8_t* p = line;
    int moved = 0;
    while (moved < width && px.Luminance(p) < h.paperThreshold) {
        p += step;
        ++moved;
    }
    // With no paper pixel on the line, the scan starts at the line's first scanned pixel instead
    // of past its end.
    if (moved == width) p = line;
    int longest = 0, run = 0;
    // The extra round at i == scanLength reads no pixel; it closes a run that reaches the end of
    // the scan.
    for (int i = 0; i <= h.scanLength; ++i, p += step) {
        if (i < h.scanLength && IsDark(px, p, h)) {
            ++run;
            continue;
        }
        // With limits 10 and 40, runs of 8, 22 and 45 give 22, since the others are out of range.
        // A line without a fitting run gives 0.
        if (run >= h.minRun && run < h.maxRun && run > longest) longest = run;
        run = 0;
    }
    return longest;
}

// A builder's frame: checks the rectangle, then runs the per-line work with the reader.
template <typename Body>
int BuildProfile(const CfpRect& rect, bool hasProfile, Body body)
{
    CFP_LOG(kCfpLogProfile, "In\n");
    PixelReader px;
    const int rc = ReaderOf(rect, hasProfile, &px);
    if (rc < 1) return rc;
    for (int y = 0; y < rect.height; ++y) body(px, y, rect.data + int64_t(y) * rect.bytesPerLine);
    CFP_LOG(kCfpLogProfile, "MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}

}  // namespace

int cfpPositionHistogram(const CfpRect& rect, int* columnProfile, int* lineProfile)
{
    return BuildProfile(rect, columnProfile || lineProfile, [&](const PixelReader& px, int y, const uint8_t* p) {
        int bright = 0;
        for (int x = 0; x < rect.width; ++x, p += rect.channels) {
            if (px.Luminance(p) < kBright) continue;
            ++bright;
            if (columnProfile) ++columnProfile[x];
        }
        if (lineProfile) lineProfile[y] += bright;
    });
}

int cfpEdgeHistogram(const CfpRect& rect, const CfpEdgeParams& params, int* lineProfile)
{
    // The reach keeps both the tested pixel and its neighbour away from the paper's own border,
    // which would otherwise count as an edge.
    const int c = rect.channels, reach = params.inset + params.distance, offset = params.distance * c;
    return BuildProfile(rect, lineProfile != nullptr, [&](const PixelReader& px, int y, const uint8_t* line) {
        int first = -1, last = -1;
        for (int x = 0; x < rect.width && first < 0; ++x)
            if (px.Luminance(line + x * c) >= params.paperThreshold) first = x;
        for (int x = rect.width - 1; x >= 0 && last < 0; --x)
            if (px.Luminance(line + x * c) >= params.paperThreshold) last = x;
        // With paper from 10 to 99, inset 3 and distance 2, the reach is 5 and x runs from 15 to
        // 93. A line without paper is tested over its full width, and paper too narrow for the
        // margins adds 0.
        const int start = first < 0 ? 0 : first + reach;
        const int end = last < 0 ? rect.width : last - reach;
        int edges = 0;
        for (int x = start; x < end; ++x)
            if (IsEdge(px, line + x * c, offset, params)) ++edges;
        lineProfile[y] += edges;
    });
}

int cfpHolesHistogram(const CfpRect& rect, const CfpHoleParams& params, int* lineProfile)
{
    return BuildProfile(rect, lineProfile != nullptr, [&](const PixelReader& px, int y, const uint8_t* line) {
        lineProfile[y] += LongestChord(px, line, rect.width, params);
    });
}
