// Rendered sides kept for reuse: a feeder of same-content sheets (and every job that
// feeds them again) renders each distinct side once. Pages are shared read-only.
#pragma once

#include "tests/emulator/in_pipe.h"
#include "tests/pages/page_render.h"

namespace pelvox::emulator {

// The raster of one side at the geometry, from the cache when an equal side was rendered
// before. Content that depends on the sheet or side (pattern, text) is keyed with both;
// pages from files are always read afresh, as their file may change between profiles. The cache
// keeps the most recently used pages up to a byte budget. Throws std::runtime_error like
// pages::RenderPageInto. Thread-safe.
SharedBytes RenderedSide(const pages::ContentChoice& content, const pages::Geometry& geometry, int sheet, int side);

}  // namespace pelvox::emulator
