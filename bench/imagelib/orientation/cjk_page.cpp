/*
 * Builds a synthetic CJK text page for orientation benchmarks. Fontconfig names a font,
 * ImageMagick rasterises one PGM per character, and Compose tiles those glyphs over a white page,
 * recording the ink coordinates and box of each cell beside the pixels. UprightPage does this
 * once, on first use, and Turned derives rotated copies from a finished page. Compose leaves the
 * regions' point pointers null, so List must run on the very page object whose regions are wanted,
 * after any copy or turn.
 */
#include "cjk_page.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace cjkbench {

namespace {

constexpr int kPageWidth = 2480, kPageHeight = 3508, kMargin = 150, kCell = 64;
// Each of these characters takes three bytes in UTF-8, and RenderGlyphs cuts the text in steps of
// 3. A one-byte character would push the later cuts off their character boundaries.
constexpr const char* kText =
    "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么心多天"
    "而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知民样现分将外但身些"
    "与高意进把法此实回二理美点月明";

std::string Run(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    return out;
}

struct Glyph {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
};

bool ReadPgm(const std::string& path, Glyph* g)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    int maxValue = 0;
    // The fgetc takes the single whitespace byte that ends a P5 header; left unread, it would
    // shift the raster by one byte.
    const bool ok = std::fscanf(f, "P5 %d %d %d", &g->w, &g->h, &maxValue) == 3 && maxValue == 255 && std::fgetc(f) != EOF;
    if (ok) {
        g->px.resize(size_t(g->w) * g->h);
        // A short raster sets the width to 0, so the function answers false even though the header
        // was good.
        if (std::fread(g->px.data(), 1, g->px.size(), f) != g->px.size()) g->w = 0;
    }
    std::fclose(f);
    return ok && g->w > 0;
}

// One PGM per character, 12 point at 300 dpi.
std::vector<Glyph> RenderGlyphs()
{
    std::vector<Glyph> glyphs;
    std::string font = Run("fc-match -f '%{file}' 'Noto Sans CJK SC' 2>/dev/null");
    // fc-match answers with its nearest font even when the named one is not installed, hence the
    // test for CJK in the path.
    if (font.find("CJK") == std::string::npos || std::system("command -v convert > /dev/null 2>&1") != 0) return glyphs;
    const std::string text = kText;
    const std::string dir = "/tmp/bench_cjk_glyphs";
    std::system(("mkdir -p " + dir).c_str());
    for (size_t i = 0; i + 3 <= text.size(); i += 3) {
        const std::string path = dir + "/" + std::to_string(i / 3) + ".pgm";
        Glyph g;
        // A readable glyph file from an earlier run is used as it is, so a changed font or size
        // takes effect once the folder is emptied.
        if (!ReadPgm(path, &g)) {
            // 12 points at 300 dpi make an em of 12 / 72 * 300 = 50 pixels, inside the 64-pixel
            // cell. The trim makes the image size equal the ink box.
            const std::string cmd = "convert -font '" + font + "' -pointsize 12 -density 300 label:'" + text.substr(i, 3) +
                                    "' -trim +repage -depth 8 " + path + " 2>/dev/null";
            if (std::system(cmd.c_str()) != 0 || !ReadPgm(path, &g)) continue;
        }
        glyphs.push_back(std::move(g));
    }
    return glyphs;
}

CjkPage Compose(const std::vector<Glyph>& glyphs)
{
    CjkPage page;
    if (glyphs.empty()) return page;
    page.width = kPageWidth;
    page.height = kPageHeight;
    page.gray.assign(size_t(kPageWidth) * kPageHeight, 255);
    size_t k = 0;
    // The margins leave room for 50 rows of 34 cells, 1700 in all; the glyph list repeats from its
    // start when it runs out.
    for (int y = kMargin; y + kCell <= kPageHeight - kMargin; y += kCell) {
        for (int x = kMargin; x + kCell <= kPageWidth - kMargin; x += kCell, ++k) {
            const Glyph& g = glyphs[k % glyphs.size()];
            std::vector<int32_t> pts;
            for (int r = 0; r < g.h && r < kCell; ++r)
                for (int c = 0; c < g.w && c < kCell; ++c) {
                    const uint8_t v = g.px[size_t(r) * g.w + c];
                    page.gray[size_t(y + r) * kPageWidth + x + c] = v;
                    // Points are stored flat as x, y pairs, and edge pixels of 128 or lighter do
                    // not count as ink.
                    if (v < 128) pts.insert(pts.end(), {x + c, y + r});
                }
            page.points.push_back(std::move(pts));
            page.regions.push_back(AOCharRegion{nullptr, 0, x, x + g.w - 1, y, y + g.h - 1, {}});
        }
    }
    return page;
}

}  // namespace

AOCharRegionList CjkPage::List()
{
    // A copied page's regions still point into the source page's vectors until this loop redirects
    // them. The count is in points, half the number of integers.
    for (size_t i = 0; i < regions.size(); ++i) {
        regions[i].points = points[i].data();
        regions[i].count = int32_t(points[i].size() / 2);
    }
    return {regions.data(), int32_t(regions.size())};
}

CjkPage CjkPage::Turned(int quarters) const
{
    CjkPage t = *this;
    // Five turns act as one, and a negative count leaves the copy unturned.
    for (int q = 0; q < quarters % 4; ++q) {
        // Clockwise: (row, column) -> (column, rows - 1 - row).
        const CjkPage s = t;
        t.width = s.height;
        t.height = s.width;
        for (int r = 0; r < s.height; ++r)
            for (int c = 0; c < s.width; ++c) t.gray[size_t(c) * t.width + (s.height - 1 - r)] = s.gray[size_t(r) * s.width + c];
        for (auto& pts : t.points)
            for (size_t i = 0; i < pts.size(); i += 2) {
                const int32_t col = pts[i], row = pts[i + 1];
                pts[i] = s.height - 1 - row;
                pts[i + 1] = col;
            }
        for (AOCharRegion& g : t.regions) {
            const AOCharRegion o = g;
            // The turn reverses the rows, so the old bottom gives the new left and left <= right
            // still holds: with height 3508, top 150 and bottom 197 become left 3310 and right
            // 3357.
            g.left = s.height - 1 - o.bottom;
            g.right = s.height - 1 - o.top;
            g.top = o.left;
            g.bottom = o.right;
        }
    }
    return t;
}

bool CjkPage::WritePgm(const std::string& path) const
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P5\n%d %d\n255\n", width, height);
    const bool ok = std::fwrite(gray.data(), 1, gray.size(), f) == gray.size();
    std::fclose(f);
    return ok;
}

const CjkPage& UprightPage()
{
    // An empty page is kept just the same, so a failed rendering is not tried again in this
    // process.
    static const CjkPage page = Compose(RenderGlyphs());
    return page;
}

}  // namespace cjkbench
