// Lineart conversion of an acquired page: lineart is always scanned as 8-bit gray, so
// the gray page is binarised by the image library's dynamic threshold and inverted
// into SANE's sense (a set bit is black).
#pragma once

#include <sane/sane.h>

#include <cstdint>

#include "backend/backend_records.h"
#include "veltro/nidata.h"

// Turns the page in the scanner's page buffer into lineart when lineart is the only
// output it still owes (bDestMode: bit 0 lineart, bit 1 gray, bit 2 colour) and it is
// not 1 bit per pixel already; any other page is left as it is. Returns
//   SANE_STATUS_GOOD         *pImageInfo, pData and dwDataSize describe the page to send
//   SANE_STATUS_UNSUPPORTED  the image library lacks lThreshold
//   the mapped image-library status when the binarisation fails, and SANE_STATUS_IO_ERROR
//   when the library reports a page larger than the buffer; in these cases *pImageInfo
//   is unchanged and the page must not be sent.
SANE_Status ConvertImageFormat(Qorvane_Scanner* s, Image_Info* pImageInfo, uint8_t bDestMode);

// A zeroed NIDATA describing the page for the image library.
void InitialNiData(const Qorvane_Scanner* s, NIDATA* pNidata, const Image_Info& imageInfo);

// Takes the library's output geometry into *pImageInfo (nothing without one).
void UpdateImageInfo(const NIDATA& descriptor, Image_Info* pImageInfo);

// Inverts every bit of dwImageSize bytes.
void InvertImage(uint8_t* pImage, uint64_t dwImageSize);
