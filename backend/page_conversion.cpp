// The place where an acquired page changes resolution and becomes lineart. Neither step
// exists yet: pages go to the front end as scanned, and the Image_Info keeps describing
// exactly what the page buffer holds, so the SANE parameters stay true. A page that
// only lineart was asked of is refused rather than handed over as gray.
#include "backend/page_conversion.h"

#include "backend/sanei_debug.h"

void AlterImageResolution(uint8_t* pSrc, uint8_t* pDest, Image_Info* pImageInfo, uint16_t nDestRes)
{
    (void)pSrc;
    (void)pDest;
    DBG(2, "=>AlterImageResolution(), Src : %d, Dest : %d\n", pImageInfo->Resolution, nDestRes);
    DBG(2, "<=AlterImageResolution()\n");
}

SANE_Status ConvertImageFormat(Qorvane_Scanner* s, Image_Info* pImageInfo, uint8_t bDestMode)
{
    (void)s;
    DBG(2, "=>ConvertImageFormat()\n");
    const bool lineartOnly = (bDestMode & 0x07) == 0x01 && pImageInfo->BitsPerPixel != 1;
    const SANE_Status st = lineartOnly ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
    DBG(2, "<=ConvertImageFormat(), status = %s\n",
        st == SANE_STATUS_GOOD ? "SANE_STATUS_GOOD" : "SANE_STATUS_UNSUPPORTED");
    return st;
}
