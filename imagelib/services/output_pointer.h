// Exports that hand out a block of their own cannot take a caller's block in its place:
// they neither know its size nor may they grow or release it.
#pragma once

#include "imagelib/services/export_frame.h"

// *pDes must be NULL, or the source itself where the export works in place
// (inPlace); anything else is refused with -4007 / -1018 before any work.
// pDes NULL passes: the export's own buffer check answers for it.
bool CheckFreshOutput(ExportFrame& frame, const void* pSrc, void* const* pDes, bool inPlace = false,
                      int line = __builtin_LINE());
