/*
 * Renders UTF-8 text into a coverage plane with FreeType, glyph by glyph from left to right. The
 * constructor opens one face and fixes its size; Draw and Width then decode text through
 * NextCodePoint and load each glyph into that face's single glyph slot, so a slot's contents last
 * only until the next load. Both cut advances to whole pixels and apply no kerning, which keeps a
 * measured width equal to the drawn advance.
 */
#include "tests/pages/synth/typesetter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <stdexcept>

namespace pelvox::synth {
namespace {

// Each font with the Debian package that installs it: the test configure reads both.
const char* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",  // fonts-dejavu-core
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",  // fonts-dejavu-core
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",  // fonts-dejavu-core
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",  // fonts-dejavu-extra
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",  // fonts-liberation
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",  // fonts-liberation
    "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",  // fonts-liberation
    "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf",  // fonts-urw-base35
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",  // fonts-urw-base35
    "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf",  // fonts-urw-base35
};

// The font of each other script, with its Debian package as above.
const char* ScriptFont(Script script)
{
    switch (script) {
    case Script::kChinese: return "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";  // fonts-wqy-microhei
    case Script::kJapanese: return "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";  // fonts-ipafont-gothic
    case Script::kHangul: return "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";  // fonts-nanum
    case Script::kLatin: break;
    }
    // Reached for Latin, whose fonts sit in the table; FontPath answers Latin from there and so
    // does not pass this null on.
    return nullptr;
}

// The next code point of UTF-8 `text` from `i`, which it moves past it; a stray byte is
// taken as itself so that plain ASCII and Latin-1 text draw as before.
unsigned long NextCodePoint(const std::string& text, size_t& i)
{
    const unsigned char b = static_cast<unsigned char>(text[i++]);
    // The lead byte gives the number of continuation bytes; 0x80-0xBF cannot lead and falls
    // through to 0.
    const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // A sequence cut short by the end of the text yields its lead byte alone, so the reads below
    // stay inside the string.
    if (more == 0 || i + more > text.size()) return b;
    // The mask drops the length bits: E4 B8 AD has more = 2, keeps 4 from the lead, then builds
    // 0x138 and 0x4E2D.
    unsigned long cp = b & (0x3F >> more);
    for (int k = 0; k < more; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    return cp;
}

}  // namespace

const char* FontPath(Script script, int index) { return script == Script::kLatin ? FontPath(index) : ScriptFont(script); }

int FontCount() { return static_cast<int>(sizeof kFonts / sizeof kFonts[0]); }
// Indexes past the end wrap, so 12 picks entry 2 of the ten; the index must not be negative, as %
// would keep the sign.
const char* FontPath(int index) { return kFonts[index % FontCount()]; }

struct Typesetter::Impl {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
};

Typesetter::Typesetter(int font, double points, int dpi) : Typesetter(FontPath(font), points, dpi) {}

Typesetter::Typesetter(const char* path, double points, int dpi) : impl_(new Impl)
{
    if (FT_Init_FreeType(&impl_->lib)) throw std::runtime_error("FreeType cannot start");
    if (FT_New_Face(impl_->lib, path, 0, &impl_->face)) {
        // A constructor that throws gets no destructor call, so the library has to be closed here.
        FT_Done_FreeType(impl_->lib);
        throw std::runtime_error(std::string("cannot load font ") + path);
    }
    // Sizes are in 1/64 point, so 10 pt is passed as 640; a width of 0 means the same as the
    // height.
    FT_Set_Char_Size(impl_->face, 0, static_cast<FT_F26Dot6>(std::lround(points * 64)), dpi, dpi);
    lineHeight_ = static_cast<int>(impl_->face->size->metrics.height >> 6);
    ascent_ = static_cast<int>(impl_->face->size->metrics.ascender >> 6);
}

Typesetter::~Typesetter()
{
    // The face goes first, because closing the library also frees the faces it still holds.
    FT_Done_Face(impl_->face);
    FT_Done_FreeType(impl_->lib);
}

int Typesetter::Draw(Plane& cover, int x, int baseline, const std::string& text)
{
    int pen = x;
    for (size_t i = 0; i < text.size();) {
        // A glyph that fails to load adds no advance; the index has already moved on, so the loop
        // still ends.
        if (FT_Load_Char(impl_->face, NextCodePoint(text, i), FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = impl_->face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        for (unsigned row = 0; row < bm.rows; ++row) {
            // bitmap_top counts up from the baseline while y grows downwards: baseline 100 and top
            // 14 put row 0 at y = 86.
            const int y = baseline - g->bitmap_top + static_cast<int>(row);
            if (y < 0 || y >= cover.height) continue;
            for (unsigned col = 0; col < bm.width; ++col) {
                const int xx = pen + g->bitmap_left + static_cast<int>(col);
                if (xx < 0 || xx >= cover.width) continue;
                const float a = bm.buffer[row * bm.pitch + col] / 255.f;
                float& c = cover.at(xx, y);
                // Overlapping glyphs combine without passing full coverage: 0.5 over 0.5 gives
                // 0.75.
                c = c + a - c * a;
            }
        }
        pen += static_cast<int>(g->advance.x >> 6);
    }
    return pen - x;
}

int Typesetter::Width(const std::string& text)
{
    int w = 0;
    for (size_t i = 0; i < text.size();)
        if (!FT_Load_Char(impl_->face, NextCodePoint(text, i), FT_LOAD_DEFAULT)) w += static_cast<int>(impl_->face->glyph->advance.x >> 6);
    return w;
}

}  // namespace pelvox::synth
