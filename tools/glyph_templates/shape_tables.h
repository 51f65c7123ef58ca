// Filling each script model's tables from its fonts, and the true and false acceptance
// rates of the templates on fonts held out.
#pragma once

#include <cstdio>

#include "tools/glyph_templates/glyph_sources.h"
#include "tools/glyph_templates/template_writer.h"

namespace glyphs {

ModelTables BuildModelTables(const std::vector<ModelSource>& sources, FILE* log);
void ReportRates(const std::vector<ModelSource>& sources, const ModelTables& tables, FILE* out);

}  // namespace glyphs
