// Fits an option value into its descriptor's constraint before the value is stored.
#pragma once

#include <sane/sane.h>

// Range options: each word (a whole array for sizes above one word) is clamped to the
// range and rounded to the nearest step from the minimum; a changed word sets
// SANE_INFO_INEXACT in *info (info may be null).
// String lists: a value equal to an entry ignoring case, or a unique case-insensitive
// prefix of one, is replaced by the entry's exact text; anything else is
// SANE_STATUS_INVAL.
// Booleans: a value other than SANE_FALSE and SANE_TRUE is SANE_STATUS_INVAL.
// Other options pass unchanged with SANE_STATUS_GOOD.
SANE_Status sanei_constrain_value(const SANE_Option_Descriptor* opt, void* value,
                                  SANE_Word* info);
