// Candidate band labelling end to end on a drawn line: measured, segmented, classified
// and labelled by the request's axis; a band whose thickness ranges fail stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imagelib/toolkit/form_line_band_labelling.h"
#include "imagelib/toolkit/form_line_segments.h"
#include "imagelib/toolkit/tracked_memory.h"
#include "toolkit_test_images.h"

namespace {

constexpr ZROwnerTag kLabelTag = 0xBA4D;

TEST(FormLineBandLabelling, LabelsALineByTheRequestedAxis)
{
    struct Case {
        uint16_t dpi;
        uint8_t mask;
        uint8_t label;  // what the line pixels end with
    };
    for (const Case& c : {Case{300, 1, 64}, Case{300, 2, 32}, Case{38, 1, 1}}) {
        // A horizontal line 400 x 3 at rows 10..12, label 1.
        std::vector<uint8_t> pixels(400 * 30, 128);
        for (int y = 10; y <= 12; ++y) std::fill_n(pixels.begin() + y * 400, 400, 1);
        ZRImage page = GrayView(pixels, 400, 30);
        page.usXResolution = page.usYResolution = c.dpi;
        FLRObject object;
        flrObjectInit(&object, kLabelTag, ZR_STORAGE_TRACKED);
        object.iLeft = 0, object.iRight = 399, object.iTop = 10, object.iBottom = 12;
        object.iWidth = 400, object.iHeight = 3, object.iPixelCount = 1200;
        FLRSegmentStore store;
        flrInitSegmentStore(&store, kLabelTag, ZR_STORAGE_TRACKED);
        FLRParam param;
        flrParamInit(&param, c.dpi);
        const FLRLineRequest request{c.mask, -1};
        ZRList spans;
        zrListInit(&spans, kLabelTag, ZR_STORAGE_TRACKED);
        ZRResult rc = 0;
        ZRListElement* s = zrListAppend(1, &spans, 2, 0, &rc);
        ASSERT_NE(s, nullptr);
        s->iFirst = 0, s->iLast = 2;
        EXPECT_EQ(flrAnalyseSpanList(&page, &object, &store, &param, &request, 1, &spans, 1), 0);
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), c.label), 1200) << int(c.dpi) << int(c.mask);
        EXPECT_EQ(object.iNumOfLinePixels, c.label == 1 ? 0 : 1200);
        EXPECT_EQ(flrAnalyseSpanList(&page, &object, &store, &param, &request, 1, &spans, 3), -4);
        FreeOwnerBlocks(1, 0, kLabelTag);
    }
}

}  // namespace
