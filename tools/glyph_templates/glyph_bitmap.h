// Glyphs drawn into the orientation engine's 600 x 600 window bitmap: from a font with
// FreeType, or from block shapes for the drawn magnetic-ink digits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace glyphs {

constexpr int kSide = 600;
using Bitmap = std::vector<uint8_t>;  // kSide x kSide, 1 = ink

struct FontSource {
    const char* path;
    const char* family;  // the face of a collection whose family name starts so; null: face 0
    const char* label;   // at most 15 characters
};

class Font {
public:
    explicit Font(const FontSource& source);  // throws std::runtime_error
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    bool Has(uint32_t code) const;
    // The glyph at pixelSize em, turned clockwise by degrees, centred; false when absent.
    bool Draw(uint32_t code, int pixelSize, double degrees, Bitmap& out) const;
    const FontSource& Source() const { return source_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    FontSource source_;
};

// Axis-aligned blocks on a grid of columns x rows, ink where any block lies.
struct Block {
    int left, top, right, bottom;  // grid cells, inclusive
};
struct BlockGlyph {
    int columns, rows;
    std::vector<Block> blocks;
};
// The block glyph scaled to height pixels, turned clockwise by degrees, centred.
void DrawBlocks(const BlockGlyph& g, int height, double degrees, Bitmap& out);

}  // namespace glyphs
