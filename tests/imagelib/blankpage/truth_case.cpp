/*
 * Runs one seeded page of known truth through the blank-page detector in many forms and gathers
 * the wrong answers as text. A case seed yields the page and a random stream; the page is turned
 * or mirrored, packed at 1, 8 or 24 bits, and passed to BlankPageDetection by two methods. That
 * makes 8 x 3 x 2 = 48 calls for a case. The random stream is shared by the settings, the padding
 * and the junk bytes, so an added or moved draw changes all that follow it.
 */
#include "tests/imagelib/blankpage/truth_case.h"

#include <cstdio>

#include "tests/imagelib/blankpage/truth_page.h"
#include "tests/pages/synth/page_random.h"
#include "veltro/nidata.h"
#include "veltro/page_analysis_exports.h"
#include "veltro/result_codes.h"

namespace blank_truth {
namespace {

using Bytes = std::vector<uint8_t>;

// Indexed by the turn number of Turned: the remainder by 4 gives the quarters, and 4 or more means
// mirrored, so the order must match.
const char* const kTurnNames[] = {"as given",          "turned 90",           "turned 180",          "turned 270",
                                  "mirrored",          "mirrored, turned 90", "mirrored, turned 180", "mirrored, turned 270"};

// The RGB page mirrored left to right (turns 4 to 7) and then turned clockwise by
// (turn mod 4) quarters.
Bytes Turned(const TruthPage& page, int turn, int* w, int* h)
{
    const int sw = page.width, sh = page.height, q = turn % 4;
    const bool mirror = turn >= 4;
    *w = q % 2 ? sh : sw;
    *h = q % 2 ? sw : sh;
    // A turn moves pixels without changing their number, so the source's size fits even when width
    // and height swap.
    Bytes out(page.rgb.size());
    for (int y = 0; y < *h; ++y)
        for (int x = 0; x < *w; ++x) {
            int sx, sy;  // the source pixel before the mirror
            // Works backwards from the output pixel. For one quarter of a page 2 wide and 3 high,
            // output (0, 0) reads source (0, 2): the lower left corner comes to the upper left.
            switch (q) {
            case 0: sx = x, sy = y; break;
            case 1: sx = y, sy = sh - 1 - x; break;
            case 2: sx = sw - 1 - x, sy = sh - 1 - y; break;
            default: sx = sw - 1 - y, sy = x; break;
            }
            if (mirror) sx = sw - 1 - sx;
            const uint8_t* s = &page.rgb[(size_t(sy) * sw + sx) * 3];
            uint8_t* d = &out[(size_t(y) * *w + x) * 3];
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
        }
    return out;
}

// The turned page at `bits`, rows `pad` bytes longer than they need be; a 1-bit pixel is
// set where the luminance is 128 or more, the bits past the width and the padding junk.
Bytes AtDepth(const Bytes& rgb, int w, int h, int bits, uint32_t pad, pelvox::synth::PageRandom& r, uint32_t* stride)
{
    const uint32_t used = uint32_t((uint64_t(w) * bits + 7) / 8);
    *stride = used + pad;
    Bytes out(size_t(*stride) * h);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = &out[size_t(y) * *stride];
        // Must run before the pixels are written. At 1 bit it also fills the last used byte: with
        // w = 10, pixels 8 and 9 then overwrite its top two bits and the low six stay junk.
        for (uint32_t i = used - (bits == 1 ? 1 : 0); i < *stride; ++i) row[i] = uint8_t(r.Below(256));
        if (bits == 1) {
            for (int x = 0; x < w; ++x) {
                const uint8_t bit = uint8_t(0x80 >> (x % 8));
                // Dark pixels have to clear their bit explicitly, since the last byte may hold
                // junk ones.
                if (Luma(&rgb[(size_t(y) * w + x) * 3]) >= 128)
                    row[x / 8] |= bit;
                else
                    row[x / 8] &= uint8_t(~bit);
            }
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const uint8_t* s = &rgb[(size_t(y) * w + x) * 3];
            if (bits == 8)
                row[x] = Luma(s);
            else
                row[3 * x] = s[0], row[3 * x + 1] = s[1], row[3 * x + 2] = s[2];
        }
    }
    return out;
}

}  // namespace

uint64_t CaseSeed(uint64_t sampleSeed, uint64_t index)
{
    // The multiplier is odd, so different indexes give different generator seeds for the same
    // sample seed.
    pelvox::synth::PageRandom r(sampleSeed ^ (index * 0x9E3779B97F4A7C15ull));
    // The shift keeps the result below 2^63, so it also fits a signed 64-bit integer.
    return r.Next() >> 1;
}

CaseResult RunCase(uint64_t seed)
{
    const TruthPage page = MakeTruthPage(seed);
    CaseResult result;
    result.page = page.Describe();
    pelvox::synth::PageRandom r(seed ^ 0x5EEDu);
    const uint8_t backing = r.Chance(0.5) ? 255 : 0;
    const uint8_t threshold = uint8_t(1 + r.Below(60));
    for (int turn = 0; turn < 8; ++turn) {
        int w = 0, h = 0;
        const Bytes rgb = Turned(page, turn, &w, &h);
        for (int bits : {1, 8, 24}) {
            uint32_t stride = 0;
            // Both methods below read this same raster, so a difference between their answers
            // can't come from the padding or junk.
            const Bytes raster = AtDepth(rgb, w, h, bits, r.Chance(0.3) ? uint32_t(1 + r.Below(8)) : 0, r, &stride);
            for (bool codeSize : {false, true}) {
                NIDATA ni{};
                ni.InImage.ScanMode = bits == 1 ? kModeBW : bits == 8 ? kModeGray : kModeRGB;
                ni.InImage.BitsPerPixel = uint8_t(bits);
                ni.InImage.Pixel = uint32_t(w);
                ni.InImage.Line = uint32_t(h);
                ni.InImage.BytesPerLine = stride;
                ni.InImage.XRes = ni.InImage.YRes = uint16_t(page.dpi);
                ni.InImage.BackgroundColor = backing;
                ni.OutImage.BlankThreshold = threshold;
                // The least reference a page with no mark that counts stays under: its
                // rows code to a bit each.
                ni.OutImage.RefBlankSize = codeSize ? uint32_t((h + 24) / 8 + 187 + 1) : 0;
                int64_t status = 0;
                const int64_t msg = BlankPageDetection(raster.data(), nullptr, &ni, nullptr, &status);
                const bool blank = status == ERR_BLANKPAGE;
                // A page whose truth is neither kContent nor kBlank may get either answer; there
                // just a failed call counts as wrong.
                const bool wrong = msg != SS_SUCCESS || (blank && page.truth == Truth::kContent) ||
                                   (!blank && page.truth == Truth::kBlank);
                if (!wrong) continue;
                char line[200];
                // An unpadded stride never exceeds w * bits + 7 in bits: for w = 10 at 1 bit, 16
                // against 17, while one byte of padding gives 24.
                std::snprintf(line, sizeof line, "%s method, %d-bit%s, %s (%d x %d, threshold %d, backing %d): %s",
                              codeSize ? "code-size" : "histogram", bits, stride * 8 > uint32_t(w) * bits + 7 ? " padded" : "",
                              kTurnNames[turn], w, h, threshold, backing,
                              msg != SS_SUCCESS ? ("failed " + std::to_string(msg)).c_str() : blank ? "blank" : "content");
                result.failures.push_back(line);
            }
        }
    }
    return result;
}

}  // namespace blank_truth
