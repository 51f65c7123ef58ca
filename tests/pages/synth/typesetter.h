// Text set in TrueType and OpenType fonts from Debian's font packages, drawn as ink
// coverage. The font table is fixed so that a salt names the same page everywhere.
#pragma once

#include <memory>
#include <string>

#include "tests/pages/synth/planes.h"

namespace pelvox::synth {

// Fonts the pages are set in; the first four (DejaVu) are the ones CI has.
int FontCount();
const char* FontPath(int index);
constexpr int kCiFonts = 4;

// Scripts beside Latin, each set in one font that the glyph templates were not made from.
enum class Script { kLatin, kChinese, kJapanese, kHangul };
// The font of `script`: FontPath(index) for Latin, the script's own font otherwise.
const char* FontPath(Script script, int index);

class Typesetter {
public:
    // Throws std::runtime_error when FreeType or the font cannot be loaded.
    Typesetter(int font, double points, int dpi);
    Typesetter(const char* path, double points, int dpi);
    ~Typesetter();
    Typesetter(const Typesetter&) = delete;
    Typesetter& operator=(const Typesetter&) = delete;

    // `text` is UTF-8. Draws it with its baseline starting at (x, baseline); returns the advance in pixels.
    int Draw(Plane& cover, int x, int baseline, const std::string& text);
    int Width(const std::string& text);
    int LineHeight() const { return lineHeight_; }
    int Ascent() const { return ascent_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int lineHeight_ = 0, ascent_ = 0;
};

}  // namespace pelvox::synth
