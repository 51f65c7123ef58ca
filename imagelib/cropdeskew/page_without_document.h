// Ending a page side that gives no document image: its source lines go to the output as
// they are (converted to the output's channel sequence) and the side's page state ends.
#pragma once

#include <cstdint>

// The output holds at least as many rows as the source has lines; source and output may
// be the same buffer. Returns 1, -2 or -4, or the channel-position table's failure.
int32_t cdcResetCDCPage(const uint8_t* pSrc, uint8_t* pDst, int32_t depth, int32_t channels, int32_t srcChannelSeq,
                        int32_t dstChannelSeq, int32_t width, int32_t height, int32_t srcBytesPerLine,
                        int32_t dstBytesPerLine);
