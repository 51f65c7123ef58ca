#include "tests/pages/synth/typesetter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <stdexcept>

namespace pelvox::synth {
namespace {

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
    "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
    "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf",
};

}  // namespace

int FontCount() { return static_cast<int>(sizeof kFonts / sizeof kFonts[0]); }
const char* FontPath(int index) { return kFonts[index % FontCount()]; }

struct Typesetter::Impl {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
};

Typesetter::Typesetter(int font, double points, int dpi) : impl_(new Impl)
{
    if (FT_Init_FreeType(&impl_->lib)) throw std::runtime_error("FreeType cannot start");
    const char* path = FontPath(font);
    if (FT_New_Face(impl_->lib, path, 0, &impl_->face)) {
        FT_Done_FreeType(impl_->lib);
        throw std::runtime_error(std::string("cannot load font ") + path);
    }
    FT_Set_Char_Size(impl_->face, 0, static_cast<FT_F26Dot6>(std::lround(points * 64)), dpi, dpi);
    lineHeight_ = static_cast<int>(impl_->face->size->metrics.height >> 6);
    ascent_ = static_cast<int>(impl_->face->size->metrics.ascender >> 6);
}

Typesetter::~Typesetter()
{
    FT_Done_Face(impl_->face);
    FT_Done_FreeType(impl_->lib);
}

int Typesetter::Draw(Plane& cover, int x, int baseline, const std::string& text)
{
    int pen = x;
    for (unsigned char ch : text) {
        if (FT_Load_Char(impl_->face, ch, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = impl_->face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        for (unsigned row = 0; row < bm.rows; ++row) {
            const int y = baseline - g->bitmap_top + static_cast<int>(row);
            if (y < 0 || y >= cover.height) continue;
            for (unsigned col = 0; col < bm.width; ++col) {
                const int xx = pen + g->bitmap_left + static_cast<int>(col);
                if (xx < 0 || xx >= cover.width) continue;
                const float a = bm.buffer[row * bm.pitch + col] / 255.f;
                float& c = cover.at(xx, y);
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
    for (unsigned char ch : text)
        if (!FT_Load_Char(impl_->face, ch, FT_LOAD_DEFAULT)) w += static_cast<int>(impl_->face->glyph->advance.x >> 6);
    return w;
}

}  // namespace pelvox::synth
