// Dense runs across a group of short lines: the profile of finished ink across the
// group is searched for a stack of at least 20 thin runs with small gaps (hatching,
// a block of underscores); the group's lines inside such a stack are given back as ink.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/form_line_records.h"

// 0 or the profile projection's error.
ZRResult flrFindDenseRuns(const ZRImage* plane, FLRChain* tables);
// Runs of entries at or above 40 % of the positive entries' mean; at most one span per
// profile, moved on by every sequence that reaches needed runs. 0 or the append's error.
ZRResult flrScanDenseRuns(const ZRBuf* profile, int32_t shortest, int32_t longest, int32_t largestGap,
                          int32_t needed, FLRSpanList* spans);
// Relabels 16 every line object of a table whose position lies in its dense span.
ZRResult flrRestoreDenseRuns(ZRImage* plane, FLRChain* tables);
