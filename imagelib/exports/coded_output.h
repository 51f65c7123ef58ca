// *pDes of the exports whose 1-bit output can go out as Group 4 code: the engine writes
// the rows into the block, then the encoder releases that block and hands out a new one
// holding the code. Only a block of the library may be released, and a block of the
// library has a known size that the rows must fit.
#pragma once

#include <cstdint>

#include "imagelib/services/export_frame.h"
#include "imagelib/services/output_contracts.h"

// Before the engine writes need bytes into *pDes: with coded, *pDes must be NULL or a
// block of the library (the page itself is no exception: the encoder would release it),
// and a block of the library too small for the rows (such as the export's own earlier
// code) is grown, since the encoder releases it anyway. Without coded, a block of the
// library must hold need bytes. Otherwise -4007 / -1018 (-4001 / -1012 when the growth
// finds no memory) and false, with *pDes and its block untouched.
bool CheckCodedOutput(ExportFrame& frame, const void* pSrc, void** pDes, bool coded, uint64_t need,
                      int line = __builtin_LINE());
