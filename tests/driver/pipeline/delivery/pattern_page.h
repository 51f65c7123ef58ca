// The pattern page the emulator feeds for one side of one sheet, as the caller gets it.
#pragma once

#include <cstdint>
#include <vector>

#include "qv/qv_api.h"
#include "tests/pages/page_render.h"

namespace delivery {

inline std::vector<BYTE> ExpectedPage(DWORD dwPixels, DWORD dwLines, BYTE bBits, uint32_t salt, int nSheet, int nSide)
{
    pelvox::pages::ContentChoice content;
    content.kind = pelvox::pages::ContentKind::kPattern;
    content.salt = salt;
    pelvox::pages::Geometry geometry;
    geometry.pixels = dwPixels;
    geometry.lines = dwLines;
    geometry.bitsPerPixel = bBits;
    return pelvox::pages::RenderPage(content, geometry, nSheet, nSide);
}

}  // namespace delivery
