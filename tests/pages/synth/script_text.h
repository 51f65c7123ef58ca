// Running text in Chinese, Japanese and Korean: characters from a fixed list, set without
// spaces (Korean with spaces between words), with sentence stops and paragraph breaks.
#pragma once

#include "tests/pages/synth/page_random.h"
#include "tests/pages/synth/planes.h"
#include "tests/pages/synth/typesetter.h"

namespace pelvox::synth {

// Fills the box (x0, y0)-(x1, y1) with `script` text (not Latin) line by line.
void FillScriptColumn(Plane& ink, Typesetter& t, PageRandom& random, Script script, int x0, int x1, int y0, int y1);

}  // namespace pelvox::synth
