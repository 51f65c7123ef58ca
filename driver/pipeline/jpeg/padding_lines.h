// Background padding of pages that the scanner sent shorter than asked for. The colours
// come from the inquiry data: three bytes (red, green, blue) for the feeder front, the
// feeder rear and the flatbed, in that order.
#pragma once

#include "driver/device/models/device_data_offsets.h"
#include "qv/qv_types.h"

enum BGPADDINGTYPE : int {
    BG_PADDING_FRONT = 0,    // feeder front
    BG_PADDING_REAR = 1,     // feeder rear
    BG_PADDING_FLATBED = 2,
};

// Fills dwLength bytes with the side's background: gray (low 24 bits of dwScanMode 2)
// with the integer mean of the three bytes, colour (4) with whole triples (bytes left
// over by the division stay as they were); any other mode, or an inquiry too short to
// hold the colours, leaves the buffer untouched.
void PaddingLines(BYTE* pBuffer, DWORD dwLength, BGPADDINGTYPE type, const BYTE* pInquiry, DWORD dwInquiryLength,
                  DWORD dwScanMode);
