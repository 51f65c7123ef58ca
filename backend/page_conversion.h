// What may still change a page after it has arrived in the page buffer: the change to
// the resolution the front end asked for (pages below the scanner's minimum are scanned
// at the minimum), and the lineart conversion of a gray page.
#pragma once

#include <sane/sane.h>

#include <cstdint>

#include "backend/backend_records.h"

// Rebuilds the page held in pSrc at nDestRes into pDest and updates *pImageInfo.
void AlterImageResolution(uint8_t* pSrc, uint8_t* pDest, Image_Info* pImageInfo, uint16_t nDestRes);

// Turns the page in the page buffer into the output that bDestMode (bit 0 lineart,
// bit 1 gray, bit 2 colour) still wants; updates *pImageInfo and the buffer record.
SANE_Status ConvertImageFormat(Qorvane_Scanner* s, Image_Info* pImageInfo, uint8_t bDestMode);
