/*
 * Draws a glyph as ink and paper into the square window, either from a FreeType face or from block
 * shapes. A Font opens its face once in the constructor and keeps it for its lifetime; Draw sets
 * size and rotation on that face anew for each glyph. Both ways of drawing end in Place, which
 * centres the coverage, reduces it to 0 or 1 and keeps the border clear.
 */
#include "tools/glyph_templates/glyph_bitmap.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace glyphs {

struct Font::Impl {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
};

namespace {

// Copies a coverage bitmap centred into the window, ink from half coverage on; the
// outermost ring stays clear as the tracer needs.
void Place(const uint8_t* cover, int width, int rows, int pitch, Bitmap& out)
{
    out.assign(kSide * kSide, 0);
    const int x0 = (kSide - width) / 2, y0 = (kSide - rows) / 2;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            const int X = x0 + x, Y = y0 + y;
            // The margin is two pixels wide. Draw turns down glyphs larger than 596 either way, so
            // this cuts nothing from a font glyph.
            if (X < 2 || Y < 2 || X >= kSide - 2 || Y >= kSide - 2) continue;
            out[Y * kSide + X] = cover[y * pitch + x] >= 128;
        }
}

}  // namespace

Font::Font(const FontSource& source) : impl_(new Impl), source_(source)
{
    if (FT_Init_FreeType(&impl_->lib)) throw std::runtime_error("FreeType cannot start");
    for (FT_Long index = 0;; ++index) {
        FT_Face face = nullptr;
        if (FT_New_Face(impl_->lib, source.path, index, &face)) break;
        // The family is compared as a prefix, so the first face in file order whose family name
        // begins with it wins; a null family takes face 0.
        const bool wanted = !source.family ||
                            (face->family_name && std::strncmp(face->family_name, source.family,
                                                               std::strlen(source.family)) == 0);
        if (wanted) {
            impl_->face = face;
            return;
        }
        // The face count has to be read before FT_Done_Face releases the record that holds it.
        const FT_Long faces = face->num_faces;
        FT_Done_Face(face);
        if (index + 1 >= faces) break;
    }
    // The destructor does not run for an object whose constructor throws, so the library is closed
    // here.
    FT_Done_FreeType(impl_->lib);
    impl_->lib = nullptr;
    throw std::runtime_error(std::string("cannot load font ") + source.path);
}

Font::~Font()
{
    // The face goes before the library it was opened from.
    if (impl_->face) FT_Done_Face(impl_->face);
    if (impl_->lib) FT_Done_FreeType(impl_->lib);
}

bool Font::Has(uint32_t code) const { return FT_Get_Char_Index(impl_->face, code) != 0; }

bool Font::Draw(uint32_t code, int pixelSize, double degrees, Bitmap& out) const
{
    if (!Has(code)) return false;
    FT_Set_Pixel_Sizes(impl_->face, 0, FT_UInt(pixelSize));
    // The matrix is in 16.16 fixed point, 65536 being 1. For 90 degrees it becomes {0, 65536,
    // -65536, 0}, which sends the upward point (0,1) to (1,0), a clockwise quarter turn.
    const double a = -degrees * M_PI / 180.0;  // FreeType's y axis points up
    FT_Matrix m{FT_Fixed(std::lround(std::cos(a) * 65536)), FT_Fixed(std::lround(-std::sin(a) * 65536)),
                FT_Fixed(std::lround(std::sin(a) * 65536)), FT_Fixed(std::lround(std::cos(a) * 65536))};
    FT_Set_Transform(impl_->face, &m, nullptr);
    if (FT_Load_Char(impl_->face, code, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING)) return false;
    const FT_Bitmap& bm = impl_->face->glyph->bitmap;
    // A glyph without ink, such as a space, also counts as not drawn; out is left as it was.
    if (bm.width == 0 || bm.rows == 0 || int(bm.width) > kSide - 4 || int(bm.rows) > kSide - 4) return false;
    Place(bm.buffer, int(bm.width), int(bm.rows), bm.pitch, out);
    return true;
}

void DrawBlocks(const BlockGlyph& g, int height, double degrees, Bitmap& out)
{
    const double cell = double(height) / g.rows;
    const double w = g.columns * cell, h = g.rows * cell;
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    std::vector<uint8_t> cover(kSide * kSide, 0);
    const double cx = kSide / 2.0, cy = kSide / 2.0;
    for (int Y = 2; Y < kSide - 2; ++Y)
        for (int X = 2; X < kSide - 2; ++X) {
            // Turn the pixel centre back into the glyph's own frame.
            const double dx = X + 0.5 - cx, dy = Y + 0.5 - cy;
            // At 90 degrees c = 0 and s = 1, so a pixel to the right of the centre gets a v below
            // h / 2: the glyph's top ends up on the right.
            const double u = dx * c + dy * s + w / 2, v = -dx * s + dy * c + h / 2;
            // Checked before the casts below, which round towards zero and would put -0.5 into
            // cell 0.
            if (u < 0 || v < 0 || u >= w || v >= h) continue;
            const int col = int(u / cell), row = int(v / cell);
            for (const Block& b : g.blocks)
                if (col >= b.left && col <= b.right && row >= b.top && row <= b.bottom) {
                    cover[Y * kSide + X] = 255;
                    break;
                }
        }
    // The cover already fills the window, so the offsets are 0 and Place only turns 255 into 1.
    Place(cover.data(), kSide, kSide, kSide, out);
}

}  // namespace glyphs
