// The rule chains of the contour-position matcher: which glyph shapes point to which
// templates. A rule is written for the upright glyph; the turned rule reads the same
// condition on the sides exchanged (top with bottom, right with left).
#pragma once
#include <cstdint>

#include "imagelib/orientation/glyph_outline.h"

// The sides of a glyph as a rule reads them, upright or exchanged for the turned test.
struct CPRSides {
    const int32_t *T, *R, *B, *L;
    int32_t cT, cR, cB, cL;
};
CPRSides CPRSidesOf(const CPRGlyphShape& g, bool turned);

enum class CPRTest { Immediate, Deferred };

struct CPRRule {
    bool (*holds)(const CPRSides&);
    CPRTest test;
    int first;   // ARIAL template of an immediate rule, MICR template of a deferred one
    int second;  // TIMESNEWROMAN template tried when the first fails; -1 for none
    bool fiveVeto;      // the digit-5 veto runs before the template is tried
};

// The chain for a glyph's hole count (0, 1 or 2); null for 3 or more holes.
const CPRRule* CPRRuleChain(int holes, int& count);
