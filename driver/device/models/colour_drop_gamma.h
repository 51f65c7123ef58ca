// Gamma curves of the colour-drop models: a ramp that lightens everything above a white
// point to white, shifted by an offset, applied on top of the table the caller built.
#pragma once

#include "qv/qv_types.h"

// pResult[k] = pSource[r(k)] for the 256 levels, where r is the ramp from the black point
// (plus nShift) to the white point, nOffset added and clamped to 0..255, then raised to
// 1 / fGamma; pResult may be pSource. The models pass fGamma 1.0, black point 0 and shift 0; a ramp whose ends
// cross (white point at or below the lower end) is a step at the lower end.
void MakeSpecialGamma(const BYTE* pSource, BYTE* pResult, double fGamma, int nOffset, int nBlack, int nWhite,
                      int nShift);

// The 256 levels of a gamma table of 256 one-byte or 256 two-byte entries: the byte at
// dwIndex of each entry (0 or 1) is taken out and written back.
void GetGammaLevels(const BYTE* pTable, DWORD dwEntryBytes, DWORD dwIndex, BYTE* pLevels);
void PutGammaLevels(BYTE* pTable, DWORD dwEntryBytes, DWORD dwIndex, const BYTE* pLevels);
