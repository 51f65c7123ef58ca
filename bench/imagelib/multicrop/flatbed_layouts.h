// Flatbed pages wider than the generator's multi-document family: one to six documents
// (cards with rounded corners, receipts, business cards, photos, A6 notes, some on dark
// paper) on a black lid of level 0-35, turned -20..20 degrees (some exactly 0 or 0.1),
// 5 or 13 mm apart, at 75-600 dpi in gray and colour. Truth lines as the family writes
// them: "document.N" (corners) and "angle.N" (degrees, clockwise on the screen), and
// "radius.N" (pixels) for a card with rounded corners.
#pragma once

#include "tests/pages/synth/generated_page.h"

constexpr int kFlatbedLayouts = 36;

// Page `index` (0 .. kFlatbedLayouts - 1): resolution, document count and colour cycle
// so that every count meets every resolution once.
// salt 0 gives the pages above; another salt draws other layouts and draws the hard cases
// more often: documents turned less than half a degree and dark papers (level 55-95, near
// the lid's), with gaps of 12.8-16 mm, just beyond the distance at which aligned
// documents are taken as one; `close` draws the gaps at 4-13 mm instead. `dark` (with a
// salt) puts every document on paper of level 40-55, as dark as a lid can be.
pelvox::synth::GeneratedPage MakeFlatbedLayout(int index, uint64_t salt = 0, bool close = false, bool dark = false);
