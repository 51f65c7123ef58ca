// The status list that accompanies every delivery of page data to the caller's image
// call-back.
#pragma once

#include "qv/qv_api.h"

// Fills the whole list: Version 200, Size 88, then up to six codes in the order status,
// message, end of scan (QV_STATUS_END_OF_SCAN), end of file (QV_STATUS_END_OF_FILE), end of page (-MOKU_END_OF_PAGE). Zero codes are
// left out; a combined code (below -59999) stands for the codes of its table row, and an
// unknown combined code adds nothing.
void AnalyzeStatusToList(long long status, long long message, int blEOP, int blEOF, int blEOS,
                         STATUSLIST_VER200* pList);

