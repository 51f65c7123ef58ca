/*
 * Runs the plain size computation on the selected record set with the caller's within-image choice
 * put in for the duration of the call, then lets the front side's size replace the result where
 * the settings ask for it.
 */
#include "imagelib/cropdeskew/carrier_output_size.h"

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_records.h"
#include "imagelib/cropdeskew/output_geometry.h"
#include "imagelib/cropdeskew/refer_front_size.h"

int cdcGetCSOutputImageSize(int32_t ignoreOrientation, int32_t width, int32_t lines, int32_t cropWithinImage,
                            int32_t orientation, int32_t* widthOut, int32_t* heightOut)
{
    return cdcLoggedCall([&] {
        CDCRecordSet& set = cdcSelectedRecordSet();
        // The record set outlives this call, so its own setting is kept here and put back whatever
        // the result code is.
        const int32_t kept = set.info.nDoCropWithinImage;
        set.info.nDoCropWithinImage = cropWithinImage;
        const int rc = cdcGetOutputImageSize(set.in.IsRearSide, &set.in, &set.info, &set.doc, &set.out,
                                             ignoreOrientation ? 0 : orientation, width, lines, widthOut, heightOut);
        set.info.nDoCropWithinImage = kept;
        if (rc >= 1 && set.info.DoCropReferFront)
            cdcReferFrontSize(set.in.side(), set.info.nReferFrontState, set.out,
                              {set.out.IsSavedUprightCS, set.out.SavedOutWidthCS, set.out.SavedOutHeightCS}, widthOut,
                              heightOut);
        return rc;
    });
}
