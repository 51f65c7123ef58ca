// The walk of a filled glyph outline through the windows of one template path, and the two
// outline patterns that keep a glyph from being tried as the digit 5.
#pragma once
#include <cstdint>

#include "imagelib/orientation/template_db.h"

// 1 when the outline enters the 21 tight windows in order without leaving the loose ones.
int CPRPathMatch(const int32_t* x, const int32_t* y, int n, const CPRPath& path);

// 1 when the pattern is found; n must be at least 1.
int CPRUprightFiveVeto(const int32_t* x, const int32_t* y, int n);
int CPRInvertedFiveVeto(const int32_t* x, const int32_t* y, int n);
