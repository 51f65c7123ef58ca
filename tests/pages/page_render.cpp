// Page generators: white, flat, gradient, per-pixel pattern, text, ruler and PNM-file pages at any
// geometry. Rows are built once and copied or offset, so a page costs little more than
// writing its bytes.
#include "tests/pages/page_render.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/pages/pnm_file.h"

namespace pelvox::pages {
namespace {

// Level of a feeder page wherever the file has no pixel. It lies below 128, so it turns black in
// lineart.
constexpr uint8_t kFeederBacking = 0x16;

// Every sample at one level; lineart is black below 128, as ConvertRaster has it.
void FlatPage(const Geometry& g, uint8_t level, std::vector<uint8_t>& page)
{
    page.resize((size_t)g.BytesPerLine() * g.lines);
    // In lineart a set bit is black, so one byte covers eight equal pixels. At other depths each
    // byte is a sample, and a colour page gets the level in all three channels.
    const uint8_t byte = g.bitsPerPixel != 1 ? level : (level < 128 ? 0xFF : 0x00);
    std::memset(page.data(), byte, page.size());
}

// Repeats each line that `row` makes down the page. Plain pointers: stores through
// uint8_t* could alias the vectors' own members and stop the loops from vectorising.
template <typename MakeRow>
void FillRows(const Geometry& g, std::vector<uint8_t>& page, MakeRow makeRow)
{
    const size_t bpl = g.BytesPerLine();
    page.resize(bpl * g.lines);
    uint8_t* dst = page.data();
    // makeRow has to write all bpl bytes of its line. The page may be a reused vector, and resize
    // does not clear what it already held.
    for (uint32_t y = 0; y < g.lines; ++y, dst += bpl) makeRow(y, dst);
}

// Every line is line 0 plus 131*y (mod 256), which PatternSample states.
void PatternPage(const Geometry& g, uint32_t salt, int sheet, int side, std::vector<uint8_t>& page)
{
    const size_t bpl = g.BytesPerLine();
    if (g.bitsPerPixel == 1) {
        std::vector<uint8_t> rows[2];
        for (int phase = 0; phase < 2; ++phase) {
            rows[phase].assign(bpl, 0);
            // The second condition guards the row buffer when a line has fewer bits than the page
            // has pixels; the pixels left over are dropped. The first pixel goes into the highest
            // bit.
            for (uint32_t x = 0; x < g.pixels && x / 8 < bpl; ++x)
                if (PatternBit(salt, sheet, side, x, phase * 8u))
                    rows[phase][x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
        }
        FillRows(g, page, [&](uint32_t y, uint8_t* dst) { std::memcpy(dst, rows[(y >> 3) & 1].data(), bpl); });
        return;
    }
    std::vector<uint8_t> row0(bpl);
    const uint32_t channels = g.bitsPerPixel == 24 ? 3 : 1;
    if (g.bitsPerPixel == 8 || g.bitsPerPixel == 24) {
        for (uint32_t x = 0; x < g.pixels; ++x)
            for (uint32_t c = 0; c < channels; ++c)
                row0[x * channels + c] = PatternSample(salt, sheet, side, x, 0, static_cast<int>(c));
    } else {
        // At other depths the pattern runs over byte positions instead of pixels, with everything
        // in channel 0.
        for (size_t i = 0; i < bpl; ++i) row0[i] = PatternSample(salt, sheet, side, static_cast<uint32_t>(i), 0, 0);
    }
    const uint8_t* src = row0.data();
    FillRows(g, page, [&](uint32_t y, uint8_t* dst) {
        const uint8_t add = static_cast<uint8_t>(y * 131u);
        for (size_t i = 0; i < bpl; ++i) dst[i] = static_cast<uint8_t>(src[i] + add);
    });
}

// Red rises left to right, green top to bottom, blue falls left to right; gray and
// lineart take the horizontal ramp.
void GradientPage(const Geometry& g, std::vector<uint8_t>& page)
{
    // The largest column index, so that the last column reaches exactly 255. The floor of 2 keeps
    // the divisor at 1 for a page one pixel wide; h does the same for the lines.
    const uint32_t w = std::max<uint32_t>(g.pixels, 2) - 1;
    const uint32_t h = std::max<uint32_t>(g.lines, 2) - 1;
    std::vector<uint8_t> ramp(g.pixels);
    for (uint32_t x = 0; x < g.pixels; ++x) ramp[x] = static_cast<uint8_t>(x * 255u / w);
    const size_t bpl = g.BytesPerLine();
    std::vector<uint8_t> row(bpl, 0);
    uint8_t* r = row.data();
    if (g.bitsPerPixel == 24) {
        // Red and blue are the same on every line and are set once. Green is the same across a
        // line, so the callback below rewrites only that channel before it copies the row.
        for (uint32_t x = 0; x < g.pixels; ++x) {
            r[x * 3] = ramp[x];
            r[x * 3 + 2] = static_cast<uint8_t>(255u - ramp[x]);
        }
        FillRows(g, page, [&](uint32_t y, uint8_t* dst) {
            const uint8_t green = static_cast<uint8_t>((uint64_t)y * 255u / h);
            for (uint32_t x = 0; x < g.pixels; ++x) r[x * 3 + 1] = green;
            std::memcpy(dst, r, bpl);
        });
        return;
    }
    // Converts a single line and repeats it. The assignment replaces the row's storage, so r must
    // not be used from here on.
    row = ConvertRaster(ramp, 8, g.pixels, 1, g.bitsPerPixel);
    // The converted line can differ in length from the page's own line, and the copy below reads
    // bpl bytes, so the row is brought to that size with zeros.
    row.resize(bpl, 0);
    FillRows(g, page, [&](uint32_t, uint8_t* dst) { std::memcpy(dst, row.data(), bpl); });
}

std::vector<uint8_t> RulerPage(const Geometry& g)
{
    // Drawn at one byte per pixel whatever the page's depth, then converted once at the end, so
    // the drawing code needs no case for each depth.
    std::vector<uint8_t> gray((size_t)g.pixels * g.lines, 0xFF);
    for (uint32_t y = 0; y < g.lines; ++y) {
        const bool across = OnRulerLine(y, g.dpi);
        for (uint32_t x = 0; x < g.pixels; ++x)
            if (across || OnRulerLine(x, g.dpi)) gray[(size_t)y * g.pixels + x] = 0;
    }
    return ConvertRaster(gray, 8, g.pixels, g.lines, g.bitsPerPixel);
}

std::vector<uint8_t> TextPage(const Geometry& g, int sheet, int side)
{
    std::vector<uint8_t> gray((size_t)g.pixels * g.lines, 0xFF);
    const uint32_t scale = std::max<uint32_t>(1, g.dpi / 100);
    const uint32_t pitch = 12 * scale;
    const std::string line = "PELVOX SHEET " + std::to_string(sheet) + (side ? " REAR" : " FRONT");
    // Starts one pitch down and stops while 7 * scale rows still fit above the bottom edge. A page
    // too short for that stays white.
    for (uint32_t y = pitch; y + 7 * scale < g.lines; y += pitch) DrawText(gray, g.pixels, g.lines, 4 * scale, y, line, scale);
    return ConvertRaster(gray, 8, g.pixels, g.lines, g.bitsPerPixel);
}

std::vector<uint8_t> PnmPage(const ContentChoice& c, const Geometry& g)
{
    const PnmImage img = ReadPnm(c.pnmPath);
    // Bytes per pixel, which the copying below counts in, so it works for files of whole bytes per
    // pixel: 1 for gray, 3 for colour.
    const uint32_t ch = img.bitsPerPixel / 8;
    const bool feeder = c.kind == ContentKind::kFeeder;
    // A file without a stated dpi is taken to be at the page's own, which maps its pixels one to
    // one.
    const uint32_t fileDpi = c.pnmDpi ? c.pnmDpi : g.dpi;
    // Where the file's first column lies on the feeder, in pixels at the page's dpi.
    const int64_t fileLeft = c.centred ? (int64_t(g.feederWidth) - int64_t(uint64_t(img.width) * g.dpi / fileDpi)) / 2 : 0;
    // The file column under the page's first column, in page pixels, negative when the page starts
    // to the left of the file. On a feeder 2592 wide, a centred file of 2550 begins at 21, so a
    // page with left 0 gets -21 and its first 21 columns keep the backing. A plain file starts at
    // the page's corner.
    const int64_t left = feeder ? int64_t(g.left) - fileLeft : 0, top = feeder ? g.top : 0;
    std::vector<uint8_t> canvas((size_t)g.pixels * g.lines * ch, feeder ? kFeederBacking : 0xFF);
    for (uint32_t y = 0; y < g.lines; ++y) {
        const uint64_t sy = (y + top) * fileDpi / g.dpi;
        if (sy >= img.height) break;
        for (uint32_t x = 0; x < g.pixels; ++x) {
            // Tested as a signed value before the unsigned scaling below, where a negative column
            // would become a huge one. This skips ahead, because later columns may still reach the
            // file.
            if (int64_t(x) + left < 0) continue;
            const uint64_t sx = uint64_t(int64_t(x) + left) * fileDpi / g.dpi;
            if (sx >= img.width) break;
            std::memcpy(&canvas[((size_t)y * g.pixels + x) * ch], &img.data[(sy * img.width + sx) * ch], ch);
        }
    }
    return ConvertRaster(canvas, img.bitsPerPixel, g.pixels, g.lines, g.bitsPerPixel);
}

}  // namespace

bool ParseContent(const std::string& text, ContentChoice* out)
{
    // Filled in locally and copied to *out only at the end, so a text that is refused leaves the
    // caller's choice as it was.
    ContentChoice content;
    if (text == "white") content.kind = ContentKind::kWhite;
    else if (text.rfind("flat:", 0) == 0 && text.size() > 5) {
        char* end = nullptr;
        const unsigned long level = std::strtoul(text.c_str() + 5, &end, 10);
        // Refuses trailing characters, as in flat:12x, and levels above 255. A minus sign is
        // caught too, since strtoul turns -1 into its largest value.
        if (*end != '\0' || level > 255) return false;
        content.kind = ContentKind::kFlat;
        content.level = static_cast<uint8_t>(level);
    }
    else if (text == "gradient") content.kind = ContentKind::kGradient;
    else if (text == "pattern") content.kind = ContentKind::kPattern;
    else if (text == "text") content.kind = ContentKind::kText;
    else if (text == "ruler") content.kind = ContentKind::kRuler;
    else if ((text.rfind("pnm:", 0) == 0 && text.size() > 4) || (text.rfind("feeder:", 0) == 0 && text.size() > 7) ||
             (text.rfind("centred:", 0) == 0 && text.size() > 8)) {
        // The first letter is enough to tell the three prefixes apart. The centred form is a
        // feeder page with one more flag.
        content.kind = text[0] == 'p' ? ContentKind::kPnm : ContentKind::kFeeder;
        content.centred = text[0] == 'c';
        content.pnmPath = text.substr(text.find(':') + 1);
        // The last @ splits the path from the dpi: scan.pgm@300 gives scan.pgm and 300. Digits
        // that cannot be read give 0, which PnmPage takes as the page's own dpi.
        const size_t at = content.pnmPath.rfind('@');
        if (at != std::string::npos) {
            // Has to come before the path is cut, as it reads the digits from the same string.
            content.pnmDpi = static_cast<uint32_t>(std::strtoul(content.pnmPath.c_str() + at + 1, nullptr, 10));
            content.pnmPath.resize(at);
        }
    } else {
        return false;
    }
    // The text has no way to state a salt, so the one the caller already set is carried over.
    content.salt = out->salt;
    *out = content;
    return true;
}

// The white, flat, gradient and pattern pages write into the storage that out already has, so a
// caller rendering many pages can keep one vector. The other kinds build a new vector and replace
// it.
void RenderPageInto(const ContentChoice& content, const Geometry& geometry, int sheet, int side,
                    std::vector<uint8_t>& out)
{
    switch (content.kind) {
    case ContentKind::kWhite: FlatPage(geometry, 255, out); return;
    case ContentKind::kFlat: FlatPage(geometry, content.level, out); return;
    case ContentKind::kGradient: GradientPage(geometry, out); return;
    case ContentKind::kPattern: PatternPage(geometry, content.salt, sheet, side, out); return;
    case ContentKind::kText: out = TextPage(geometry, sheet, side); return;
    case ContentKind::kRuler: out = RulerPage(geometry); return;
    case ContentKind::kPnm:
    case ContentKind::kFeeder: out = PnmPage(content, geometry); return;
    }
}

std::vector<uint8_t> RenderPage(const ContentChoice& content, const Geometry& geometry, int sheet, int side)
{
    std::vector<uint8_t> page;
    RenderPageInto(content, geometry, sheet, side, page);
    return page;
}

// Works by way of 8-bit gray: colour is reduced first, then gray is spread or packed to the wanted
// depth. The source must hold width * height pixels with no padding between lines. Equal depths
// return a plain copy.
std::vector<uint8_t> ConvertRaster(const std::vector<uint8_t>& src, uint32_t srcBits, uint32_t width,
                                   uint32_t height, uint32_t dstBits)
{
    const size_t n = (size_t)width * height;
    if (srcBits == dstBits) return src;
    std::vector<uint8_t> gray;
    // Points at the source itself or at the local gray, so that gray input is not copied first.
    const std::vector<uint8_t>* g = &src;
    if (srcBits == 24) {
        gray.resize(n);
        // The weights 77, 150 and 29 add up to 256, so the shift divides exactly and white stays
        // 255. The sum is at most 65280.
        for (size_t i = 0; i < n; ++i)
            gray[i] = static_cast<uint8_t>((src[i * 3] * 77u + src[i * 3 + 1] * 150u + src[i * 3 + 2] * 29u) >> 8);
        if (dstBits == 8) return gray;
        g = &gray;
    }
    if (dstBits == 24) {
        std::vector<uint8_t> rgb(n * 3);
        for (size_t i = 0; i < n; ++i) rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = (*g)[i];
        return rgb;
    }
    if (dstBits == 1) {
        // Rounds down, so up to seven pixels at the right edge are dropped: 1001 pixels give 125
        // bytes, which hold 1000. The loop below stops at bpl * 8 for the same reason.
        const size_t bpl = width / 8;
        std::vector<uint8_t> bits(bpl * height, 0);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < bpl * 8; ++x)
                if ((*g)[(size_t)y * width + x] < 128) bits[y * bpl + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
        return bits;
    }
    if (dstBits == 8) return *g;
    // Other depths: keep one byte per pixel worth of gray, cut to the packed size.
    std::vector<uint8_t> out((size_t)width * dstBits / 8 * height);
    // A depth above 8 needs more bytes than there are gray pixels, and the index then stays on the
    // last one. Without pixels the output is empty and the loop does not run.
    for (size_t i = 0; i < out.size(); ++i) out[i] = (*g)[std::min(i, n ? n - 1 : 0)];
    return out;
}

}  // namespace pelvox::pages
