// The generated tables as C++ sources of the orientation engine.
#pragma once

#include <string>
#include <vector>

#include "imagelib/orientation/shape_templates.h"
#include "tools/glyph_templates/chain_maker.h"

namespace glyphs {

// tables[model][holes]: the templates in table order.
using ModelTables = std::vector<std::vector<std::vector<AOShapeTemplate>>>;

bool WriteShapeTemplates(const std::string& path, const ModelTables& tables);
// chains[i] empty (all zero) for the templates whose centres are written by hand.
bool WriteChains(const std::string& path, const std::vector<Chain>& chains, const std::vector<bool>& made);

}  // namespace glyphs
