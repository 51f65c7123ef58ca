// Makes the orientation engine's glyph data from Debian's font packages: the shape
// templates of the five script models and the window centres of the contour-position
// templates. The same packages give the same files byte for byte.
//   glyph_templates --out DIR [--rates FILE]
#include <cstdio>
#include <cstring>
#include <string>

#include "imagelib/orientation/template_db.h"
#include "tools/glyph_templates/glyph_contour.h"
#include "tools/glyph_templates/micr_digits.h"
#include "tools/glyph_templates/shape_tables.h"

namespace {

using namespace glyphs;

// NUM_2_ARIAL: the glyph after the first underscore, the family after the second.
bool ChainContour(const char* name, Traced& out)
{
    // For NUM_2_ARIAL, glyph points at "_2_ARIAL" and family at "_ARIAL", so glyph[1] is '2' and
    // family + 1 is the word to look up. A name with fewer than two underscores is turned down.
    const char* glyph = std::strchr(name, '_');
    const char* family = glyph ? std::strchr(glyph + 1, '_') : nullptr;
    if (!family) return false;
    Bitmap b;
    if (std::strcmp(family + 1, "MICR") == 0) {
        DrawBlocks(MicrDigit(glyph[1] - '0'), 120, 0.0, b);
        return TraceLargest(b, out);
    }
    // The constructor throws when the font file cannot be opened, and nothing here catches it: a
    // missing package ends the program instead of counting as one failed chain.
    Font font(ChainFont(family + 1));
    // A smaller em gives a shorter contour, so the sizes go down until the trace has at most 999
    // points.
    for (int em : {200, 170, 140, 110})
        if (font.Draw(uint32_t(uint8_t(glyph[1])), em, 0.0, b) && TraceLargest(b, out) && out.points.size() <= 999)
            return true;
    return false;
}

// Returns an exit status: 0 when every chain was made and the file was written, else 1. A failed
// entry does not stop the loop, so one run names them all.
int MakeChains(const std::string& dir)
{
    std::vector<Chain> chains(kCPRTemplateCount);
    std::vector<bool> made(kCPRTemplateCount, false);
    int failed = 0;
    for (int i = 0; i < kCPRTemplateCount; ++i) {
        const CPRTemplateSource& s = CPRTemplateSourceAt(i);
        Traced t;
        if (!ChainContour(s.name, t) || !MakeChain(t.points, chains[i])) {
            std::fprintf(stderr, "no chain for %s\n", s.name);
            ++failed;
            continue;
        }
        // When an entry's centres are not the generated ones, both sets are printed for
        // comparison. Its made flag stays false, but it does not count as a failure.
        if (s.centres != kCPRGeneratedCentres[i]) {
            std::fprintf(stderr, "%s given:", s.name);
            for (int k = 0; k < 21; ++k) std::fprintf(stderr, " (%d,%d)", s.centres[k][0], s.centres[k][1]);
            std::fprintf(stderr, "\n%s made: ", s.name);
            for (int k = 0; k < 21; ++k) std::fprintf(stderr, " (%d,%d)", chains[i][k][0], chains[i][k][1]);
            std::fprintf(stderr, "\n");
        }
        made[i] = s.centres == kCPRGeneratedCentres[i];
    }
    // WriteChains stands first in the condition so that the file is written even after failures.
    return WriteChains(dir + "/template_chain_data.cpp", chains, made) && failed == 0 ? 0 : 1;
}

}  // namespace

// Makes the chains first, then the shape tables; a failure in the chains still lets the tables be
// built and written, and shows only in the exit status.
int main(int argc, char** argv)
{
    std::string out, rates;
    // Arguments are taken in pairs, so a last flag without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
        if (std::strcmp(argv[i], "--rates") == 0) rates = argv[i + 1];
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: glyph_templates --out DIR [--rates FILE]\n");
        return 2;
    }
    int status = MakeChains(out);
    const auto sources = ModelSources();
    const ModelTables tables = BuildModelTables(sources, stderr);
    if (!WriteShapeTemplates(out + "/shape_template_data.cpp", tables)) status = 1;
    if (!rates.empty()) {
        FILE* f = std::fopen(rates.c_str(), "w");
        if (f) {
            ReportRates(sources, tables, f);
            std::fclose(f);
        }
    }
    return status;
}
