// The multi-document crop engine's single entry: finds every document lying on the black
// background of one scanned page and hands out each of them cut out, deskewed, turned or
// given a new background, or only their geometry, as `option` asks.
#pragma once
#include <cstdint>

#include "veltro/nidata.h"

extern "C" {

// Results: 0 (also when the page is handed back whole), 1 (an option no branch serves:
// the page handed back), 2 (memory), 3 (input not supported). Every holder pointer must
// be given; a holder that is null receives a new array, one that holds an array is
// written into (it must have room for every entry). On 2 the arrays and images this
// call made are freed, their holders emptied and *OutNumber is 0; on 3 the holders are
// untouched, *OutNumber is 0 or untouched, and NIDATA OutImage.OutMode has taken the
// ScanMode when it was 0. Pages of four-byte pixels (modes 8 and 16) are refused with 3. The caller's
// page is never freed.
int32_t MultiCropDeskew(uint64_t xsize, uint64_t ysize, const uint8_t* pImage, int32_t mode,
                        uint16_t resolution_X, uint16_t resolution_Y, double up_reduce_mm,
                        double down_reduce_mm, double left_reduce_mm, double right_reduce_mm,
                        double between_two_doc_dist_mm, int32_t option, uint8_t back_R,
                        uint8_t back_G, uint8_t back_B, uint8_t back_gray_out, uint32_t IsAutoCrop,
                        uint8_t background_in, uint64_t nDebugLevel, uint8_t*** pOutImage,
                        uint64_t** pOutWidth, uint64_t** pOutHeight, int32_t* OutNumber,
                        float** MCD_pAngle, int32_t AdjCrop_Top, int32_t AdjCrop_Bottom,
                        int32_t AdjCrop_Left, int32_t AdjCrop_Right, NIDATA* nidata,
                        int64_t** pInXpoint, int64_t** pInYpoint);
}
