// Short lines that face each other (parallel, side by side, of like length, staggered)
// are joined into groups; each group gets a table with its direction across the lines
// and a box around them, for the dense-run test.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/form_line_records.h"

// More than 150 lines form no group. 0 or -2.
ZRResult flrGroupShortLines(FLRLineList* list, FLRChain* groups);
// 1 when segment AB projected onto CD (on axis1: 1 x, 2 y) and CD onto AB (on axis2)
// overlap by at least 80 % of both lengths, staggered. An axis other than 1 and 2
// answers 0 with -11 in *result.
int32_t flrLinesPaired(ZRPoint a, ZRPoint b, ZRPoint c, ZRPoint d, int32_t axis2, int32_t axis1, int32_t* result);
// 0 or -2.
ZRResult flrBuildGroupTables(const ZRImage* plane, FLRChain* groups, FLRChain* tables);
