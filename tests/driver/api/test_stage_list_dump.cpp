// The stage-list trace: names from the chain's table or the dump's own, every field of
// each record in its format, and no fields for ids without a record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/job/stage_list_dump.h"
#include "driver/device/models/stage_parameters.h"

namespace {

// Seven stages go through the dump in one call and the whole vector of lines is compared, so a
// missing, extra or reordered line fails as surely as a wrong value.
TEST(StageListDump, NamesAndFieldsOfEachStage)
{
    CImageProcess_Parameter_ColorToGray gray{};
    gray.Pixel = 2480;
    gray.CofficientR = 0.299;
    gray.CofficientG = 0.587;
    // The fourth decimal is there to be dropped: 0.1144 is expected as 0.114.
    gray.CofficientB = 0.1144;
    gray.ColorFilter = 2;
    CImageProcess_Parameter_Scale scale{};
    scale.dwSrcWidth = 100;
    scale.dwSrcLength = 200;
    scale.dwDestWidth = 75;
    scale.dwDestLength = 150;
    // Both elements share one output line, 3/4, which is also the ratio of the sizes above (75/100
    // and 150/200).
    scale.dwYRateFraction[0] = 3;
    scale.dwYRateFraction[1] = 4;
    scale.dwBitsPerPixel = 8;
    // The braces zero the record, so the two skip counts left unset must print as 0.
    CImageProcess_Parameter_LineDifference lines{};
    lines.Pixel = 7;
    lines.dwSkipLines[2] = 9;
    CImageProcess_Parameter_Pixel pixel{};
    pixel.Pixel = 640;
    // Local record for stage id 24: the list holds only a pointer to it, so field order and types
    // must match what the dump reads for that id.
    struct {
        DWORD Pixel;
        BYTE blColor;
    } duplex{640, 1};
    // The last three entries share one valid record, yet only the final one prints Pixel: the id
    // decides whether fields appear, not the pointer.
    const CImageProcess_InitializeParameter list[] = {
        {IMAGE_PROCESS_C24_TO_G8, &gray}, {IMAGE_PROCESS_BILINEAR_SCALE, &scale}, {IMAGE_PROCESS_LINE_DIFFERENCE, &lines},
        {24, &duplex}, {IMAGE_PROCESS_SW_GAMMA, &pixel}, {99, &pixel}, {IMAGE_PROCESS_NO_PROCESSING, &pixel},
    };
    const std::vector<std::string> expected = {
        "ImageProcess Stage 0 : Color 24 to Gray 8",
        " -> Pixel : 2480",
        " -> CofficientR : 0.299",
        " -> CofficientG : 0.587",
        " -> CofficientB : 0.114",
        " -> ColorFilter : 2",
        "ImageProcess Stage 1 : Bilinear Scale",
        " -> dwSrcWidth : 100",
        " -> dwSrcLength : 200",
        " -> dwDestWidth : 75",
        " -> dwDestLength : 150",
        " -> dwYRateFraction : 3/4",
        " -> dwBitsPerPixel : 8",
        "ImageProcess Stage 2 : Line Difference",
        " -> Pixel : 7",
        " -> dwSkipLines[0] : 0",
        " -> dwSkipLines[1] : 0",
        " -> dwSkipLines[2] : 9",
        "ImageProcess Stage 3 : Sierra Duplex to Face Down",
        " -> Pixel : 640",
        " -> blColor : 1",
        "ImageProcess Stage 4 : Software gamma",
        "ImageProcess Stage 5 : ?",
        "ImageProcess Stage 6 : No Processing",
        " -> Pixel : 640",
    };
    EXPECT_EQ(StageListLines(sizeof list / sizeof list[0], list), expected);
}

}  // namespace
