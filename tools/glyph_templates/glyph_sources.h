// Which fonts and characters each script model's templates come from, and the fonts
// held out for judging them. Paths are those of Debian's font packages.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/glyph_templates/glyph_bitmap.h"

namespace glyphs {

struct ModelSource {
    const char* name;
    std::vector<FontSource> fonts;     // tried in order until the tables are full
    std::vector<FontSource> heldOut;   // for the rates only
    std::vector<uint32_t> codes;       // tried in order within each font
    int tableSizes[12];
};

// The five models: ideographs, kana, Hangul, Latin letters, digits.
std::vector<ModelSource> ModelSources();

// The contour-position templates' fonts by the family word of their names.
FontSource ChainFont(const char* family);

}  // namespace glyphs
