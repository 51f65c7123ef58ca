// The carrier-sheet layer's names for the side positions the engine's detection keeps in
// carrier-sheet mode (CDCInfo::nSideBorderCandidates): the outer pair found by the side
// searches, the alternative pair after the top search and the previous pair after the
// bottom search, before the engine carried the top's line down to it.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

inline int32_t& csOuterBorderL(CDCInfo& info) { return info.nSideBorderCandidates[0]; }
inline int32_t& csOuterBorderR(CDCInfo& info) { return info.nSideBorderCandidates[1]; }
inline int32_t& csAltBorderL(CDCInfo& info) { return info.nSideBorderCandidates[2]; }
inline int32_t& csAltBorderR(CDCInfo& info) { return info.nSideBorderCandidates[4]; }
inline int32_t& csPrevBorderL(CDCInfo& info) { return info.nSideBorderCandidates[6]; }
inline int32_t& csPrevBorderR(CDCInfo& info) { return info.nSideBorderCandidates[8]; }
