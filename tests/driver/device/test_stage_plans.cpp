// Software stage plans: which stages the image, background and IR/UV lists get for a
// request on a model, and the parameters that matter in them.
#include <gtest/gtest.h>

#include <vector>

#include "driver/device/models/stage_plan.h"
#include "driver/device/models/stage_parameters.h"
#include "tests/driver/device/model_fixture.h"

namespace {

using Ids = std::vector<DWORD>;
constexpr DWORD kCut = IMAGE_PROCESS_CUT_IMAGE;
constexpr DWORD kBilinear = IMAGE_PROCESS_BILINEAR_SCALE;
constexpr DWORD kNearest = IMAGE_PROCESS_NEAREST_SCALE;
constexpr DWORD kToG8 = IMAGE_PROCESS_C24_TO_G8;
constexpr DWORD kToG16 = IMAGE_PROCESS_C24_TO_G16;
constexpr DWORD kToLineart = IMAGE_PROCESS_G8_TO_LINEART;
constexpr DWORD kToHalftone = IMAGE_PROCESS_G8_TO_HALFTONE;
constexpr DWORD kToDiffusion = IMAGE_PROCESS_G8_TO_ERROR_DIFFUSION;
constexpr DWORD kToR2YCC = IMAGE_PROCESS_C24_TO_R2YCC;
constexpr DWORD kYCC422 = IMAGE_PROCESS_ROMEO_YCC422_TO_C24;
constexpr DWORD kWidth = IMAGE_PROCESS_MODIFY_WIDTH;
constexpr DWORD kUnpack = IMAGE_PROCESS_BACKGROUND_COLOR_UNPACK;

// A model with a request run through the whole transformation.
struct Planned {
    Planned(const char* szClass, const SCANPARAMETER_UNION& request, const TestInquiry& inquiry = {})
        : scanner(MakeModel(szClass, inquiry)), job(scanner.get())
    {
        scanner->SetAPScanParameter(&request);
        scanner->TransformScanParameter(&job.item);
    }
    std::unique_ptr<CScanner> scanner;
    JobItem job;
};

TEST(ImagePlan, ResizedColourUsesTheQualityModeScaler)
{
    const SCANPARAMETER_UNION request = ScanRequest(4, 24, 150, 2480, 3300);
    Planned planned("CLima", request);
    CScanner& s = *planned.scanner;
    ASSERT_EQ(StageIds(s.ImageStages), Ids({kWidth, kBilinear}));
    const auto& scale = StageRecord<CImageProcess_Parameter_Scale>(s.ImageStages, 1);
    EXPECT_EQ(scale.dwSrcWidth, 1653u);
    EXPECT_EQ(scale.dwDestWidth, 1240u);
    EXPECT_EQ(scale.dwSrcLength, 2200u);
    EXPECT_EQ(scale.dwDestLength, 1650u);
    EXPECT_EQ(scale.dwBitsPerPixel, 24u);
    EXPECT_EQ(scale.blUseYRateFraction, 0);

    s.SetQualityMode(false);
    s.TransformScanParameter(&planned.job.item);
    EXPECT_EQ(StageIds(s.ImageStages), Ids({kWidth, kNearest}));
}

// The resize keeps the content's scale: its source is the device pixels that the
// caller's pixels cover at the ratio of the resolutions, and the device's aligned line
// is cut (or padded white) on the right to it first.
struct TrueScaleCase {
    const char* szName;
    const char* szClass;
    SCANPARAMETER_UNION request;
    Ids image;
    DWORD dwFitFrom, dwFitTo;  // bytes per line; 0: no fit
    BYTE bPadding;
    DWORD dwSource, dwDest;    // the resize's pixels
    TestInquiry inquiry = {};
};

// The caller's pixels of a window whose width in 1/300 inch was rounded down below them.
SCANPARAMETER_UNION WithPixels(SCANPARAMETER_UNION request, DWORD dwPixels)
{
    request.V200.PixelNum = dwPixels;
    request.V200.BytesPerLine = dwPixels * request.V200.BitsPerPixel / 8;
    return request;
}

const TrueScaleCase kTrueScales[] = {
    // 1240 pixels at 150 dpi cover 1653.3 of the 1664 pixels scanned at 200.
    {"ColourCut", "CLima", ScanRequest(4, 24, 150, 2480), {kWidth, kBilinear}, 1664 * 3, 1653 * 3, 0xFF, 1653, 1240},
    {"LineartCutInBytes", "CLima", ScanRequest(0, 1, 150, 2480), {kWidth, kNearest}, 208, 206, 0x00, 1653, 1240},
    {"WholeBoundaryNeedsNoFit", "CLima", ScanRequest(2, 8, 150, 2400), {kBilinear}, 0, 0, 0, 1600, 1200},
    // Rounded down to 2480 at 300 dpi, the device line is 1.6 pixels short of 2068 at 250.
    {"RoundedDownIsPadded", "CBravo", ScanRequest(2, 8, 250, 2482), {kWidth, kBilinear}, 2480, 2482, 0xFF, 2482, 2068},
    // The alignment is cut on the feeder's left first; 1654 at 200 dpi cover 2481 at 300.
    {"AfterTheCut", "CAlfa", ScanRequest(2, 8, 200, 2482), {kCut, kWidth, kBilinear}, 2482, 2481, 0xFF, 2481, 1654},
    // 136 pixels at 173 dpi cover 157.2 at 200, more than the 235/300 inch window's 156.7:
    // the device scans 158 (no boundary) and the line is cut, not padded.
    {"NarrowWindowIsScannedWide", "CLima", WithPixels(ScanRequest(2, 8, 173, 235), 136), {kWidth, kBilinear}, 158, 157,
     0xFF, 157, 136, TestInquiry{1, 0, 0, {}}},
};

void PrintTo(const TrueScaleCase& c, std::ostream* os)
{
    *os << c.szName;
}

class TrueScale : public ::testing::TestWithParam<TrueScaleCase> {};

TEST_P(TrueScale, ResizeSourceIsWhatTheCallersPixelsCover)
{
    const TrueScaleCase& c = GetParam();
    Planned planned(c.szClass, c.request, c.inquiry);
    const CScannerStageList& list = planned.scanner->ImageStages;
    ASSERT_EQ(StageIds(list), c.image);
    const DWORD dwScale = list.dwCount - 1;
    const auto& scale = StageRecord<CImageProcess_Parameter_Scale>(list, dwScale);
    EXPECT_EQ(scale.dwSrcWidth, c.dwSource);
    EXPECT_EQ(scale.dwDestWidth, c.dwDest);
    if (!c.dwFitFrom)
        return;
    const auto& fit = StageRecord<CImageProcess_Parameter_ModifyWidth>(list, dwScale - 1);
    EXPECT_EQ(fit.dwSrcBytesPerLine, c.dwFitFrom);
    EXPECT_EQ(fit.dwDstBytesPerLine, c.dwFitTo);
    EXPECT_EQ(fit.bPaddingValue, c.bPadding);
}

INSTANTIATE_TEST_SUITE_P(Widths, TrueScale, ::testing::ValuesIn(kTrueScales),
                         [](const ::testing::TestParamInfo<TrueScaleCase>& info) { return info.param.szName; });

// A caller's area as the backend gives it: pixels and lines at the resolution, the
// window in whole 1/300 inch rounded down, so at 200 and 600 dpi an odd count lies
// beyond it.
SCANPARAMETER_UNION CallerArea(DWORD dwMode, BYTE bBits, WORD wRes, DWORD dwPixels, DWORD dwLines)
{
    SCANPARAMETER_UNION request = WithPixels(ScanRequest(dwMode, bBits, wRes, dwPixels * 300 / wRes), dwPixels);
    request.V200.Length = dwLines * 300 / wRes;
    request.V200.LineNum = dwLines;
    return request;
}

// On-board JPEG decoded in the driver: the device is asked for at least the caller's
// pixels and lines, whatever the rounding of the window, and nothing is made up.
TEST(ImagePlan, DeviceJpegWindowHoldsTheCallersArea)
{
    for (BYTE bBits : {8, 24})
        for (WORD wRes : {200, 600})
            for (DWORD dwOdd : {0, 1})
                for (BYTE bBoundary : {1, 2}) {
                    const DWORD dwPixels = wRes * 2 - 8 + dwOdd, dwLines = wRes * 3 / 2 + dwOdd;
                    SCOPED_TRACE(testing::Message() << int(bBits) << " bits, " << wRes << " dpi, " << dwPixels << "x"
                                                    << dwLines << ", boundary " << int(bBoundary));
                    Planned planned("CLima", CallerArea(bBits == 24 ? 4 : 2, bBits, wRes, dwPixels, dwLines),
                                    TestInquiry{bBoundary, 0x01, 0x10, {}});
                    const CScanner& s = *planned.scanner;
                    const SCANPARAMETER_VER200& device = s.NewScanParameter.V200;
                    EXPECT_EQ(device.ScanMode >> 24, bBits == 24 ? 4u : 6u);
                    EXPECT_GE(Field(device.PixelNum), dwPixels);
                    EXPECT_GE(Field(device.LineNum), dwLines);
                    EXPECT_EQ(s.blSoftwareScale, 0);
                    const Ids ids = StageIds(s.ImageStages);
                    EXPECT_TRUE(ids.empty() || ids == Ids({kCut}));
                    EXPECT_EQ(device.PixelNum - s.dwCutLeft - s.dwCutRight, dwPixels);
                }
}

TEST(ImagePlan, ScaleExcludesPadLinesOrUsesTheRatioForUnknownLength)
{
    TestInquiry inquiry;
    inquiry.extra = {{114, 16}};
    Planned padded("CLima", ScanRequest(4, 24, 150, 2480, 3300), inquiry);
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_Scale>(padded.scanner->ImageStages, 1).dwSrcLength, 2200u);

    Planned open("CLima", ScanRequest(4, 24, 150, 2480, 0xFFFFFFFF));
    const auto& scale = StageRecord<CImageProcess_Parameter_Scale>(open.scanner->ImageStages, 1);
    EXPECT_EQ(scale.blUseYRateFraction, 1);
    EXPECT_EQ(scale.dwYRateFraction[0], 150u);
    EXPECT_EQ(scale.dwYRateFraction[1], 200u);
}

TEST(ImagePlan, AlignedWidthIsCutInPixelsOrBytes)
{
    Planned colour("CLima", ScanRequest(4, 24, 300, 2482));
    ASSERT_EQ(StageIds(colour.scanner->ImageStages), Ids({kCut}));
    const auto& cut = StageRecord<CImageProcess_Parameter_CutImage>(colour.scanner->ImageStages, 0);
    EXPECT_EQ(cut.blColor, 1);
    EXPECT_EQ(cut.Pixel, 2496u);
    EXPECT_EQ(cut.dwCutLeft, 0u);
    EXPECT_EQ(cut.dwCutRight, 14u);

    // Lineart: 2482 pixels at 1 bit are aligned to 2496 (bytes 312, 2 of them cut).
    SCANPARAMETER_UNION lineart = ScanRequest(0, 1, 300, 2482);
    lineart.V200.BytesPerLine = 311;  // the caller's line holds the 2482 pixels
    Planned binary("CMike", lineart);
    ASSERT_EQ(StageIds(binary.scanner->ImageStages), Ids({kCut, kWidth}));
    const auto& byteCut = StageRecord<CImageProcess_Parameter_CutImage>(binary.scanner->ImageStages, 0);
    EXPECT_EQ(byteCut.blColor, 0);
    EXPECT_EQ(byteCut.Pixel, 312u);
    EXPECT_EQ(byteCut.dwCutLeft, 1u);
    const auto& width = StageRecord<CImageProcess_Parameter_ModifyWidth>(binary.scanner->ImageStages, 1);
    EXPECT_EQ(width.dwSrcBytesPerLine, 310u);
    EXPECT_EQ(width.dwDstBytesPerLine, 311u);
}

TEST(ImagePlan, DeviceJpegAndSameFormatNeedNoConversion)
{
    const TestInquiry jpegGray{16, 0x01, 0x00, {}};
    Planned gray("CLima", ScanRequest(2, 8, 300, 2480), jpegGray);
    EXPECT_EQ(Field(gray.scanner->NewScanParameter.V200.ScanMode), 0x6000002u);
    EXPECT_EQ(StageIds(gray.scanner->ImageStages), Ids({}));

    Planned lineart("CFoxtrot", ScanRequest(0, 1, 300, 2480));
    EXPECT_EQ(StageIds(lineart.scanner->ImageStages), Ids({}));
}

TEST(ImagePlan, ScreensHalftoneWithTheBuiltInPatterns)
{
    for (BYTE bDither : {1, 3, 5, 6}) {
        SCOPED_TRACE(bDither);
        SCANPARAMETER_UNION request = ScanRequest(1, 1, 300, 2480);
        request.V200.DitherIndex = bDither;
        Planned planned("CEcho", request);
        if (bDither > 5) {
            EXPECT_EQ(StageIds(planned.scanner->ImageStages), Ids({}));
            continue;
        }
        ASSERT_EQ(StageIds(planned.scanner->ImageStages), Ids({kToHalftone}));
        const auto& halftone = StageRecord<CImageProcess_Parameter_G8ToHalftone>(planned.scanner->ImageStages, 0);
        EXPECT_EQ(halftone.bTableIndex, bDither - 1);
        EXPECT_EQ(halftone.Pixel, 2480u);
    }
}

TEST(ImagePlan, PadsTheCallersWiderLines)
{
    SCANPARAMETER_UNION request = ScanRequest(2, 8, 300, 2480);
    request.V200.BytesPerLine = 2600;
    Planned planned("CFoxtrot", request);
    ASSERT_EQ(StageIds(planned.scanner->ImageStages), Ids({kWidth}));
    const auto& width = StageRecord<CImageProcess_Parameter_ModifyWidth>(planned.scanner->ImageStages, 0);
    EXPECT_EQ(width.dwSrcBytesPerLine, 2480u);
    EXPECT_EQ(width.dwDstBytesPerLine, 2600u);
    EXPECT_EQ(width.bPaddingValue, 0);
}

// The conversion step by device and application format, set directly on the scanner.
struct ConversionCase {
    const char* szName;
    const char* szClass;
    DWORD dwDeviceMode;
    BYTE bDeviceBits;
    DWORD dwMode;
    BYTE bBits;
    WORD wCompression;
    Ids image;
    Ids background;
};

const ConversionCase kConversions[] = {
    {"ColourToGray8", "CLima", 4, 24, 2, 8, 0, {kToG8}, {kToG8}},
    {"ColourToGray16", "CLima", 4, 24, 2, 16, 0, {kToG16}, {kToG16}},
    {"ColourToLineart", "CLima", 4, 24, 0, 1, 0, {kToG8, kToLineart}, {kToG8, kToLineart}},
    {"ColourToR2YCC", "CLima", 4, 24, 0x1000004, 12, 0x0102, {kToR2YCC}, {kToG8}},
    {"ColourToR2YCCUncompressed", "CLima", 4, 24, 0x1000004, 12, 0, {kToG8}, {kToR2YCC}},
    {"GrayToLineart", "CLima", 2, 8, 0, 1, 0, {kToLineart}, {kToLineart}},
    {"GrayToGray16", "CLima", 2, 8, 2, 16, 0, {}, {}},
    {"ColourSameDepth", "CLima", 4, 24, 6, 24, 0, {}, {}},
    // Feature 65 plans the device's JPEG as its plain mode; without it the mode stays.
    {"JpegGrayToLineart", "CLima", 0x6000002, 8, 0, 1, 0, {kToLineart}, {kToLineart}},
    {"JpegGrayKeptWithoutFeature65", "CNovember", 0x6000002, 8, 0, 1, 0, {}, {kToLineart}},
    {"YCC422ToColour", "CNovember", 0x1000004, 16, 4, 24, 0, {kYCC422}, {kUnpack}},
    {"YCC422ToGray", "CNovember", 0x1000004, 16, 2, 8, 0, {kYCC422, kToG8}, {}},
    {"YCC422ReducedByFeature65", "CLima", 0x1000004, 16, 2, 8, 0, {}, {}},
};

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, PlansTheStagesOfTheFormats)
{
    const ConversionCase& c = GetParam();
    std::unique_ptr<CScanner> scanner = MakeModel(c.szClass);
    JobItem job(scanner.get());
    SCANPARAMETER_UNION application = ScanRequest(c.dwMode, c.bBits, 300, 2480);
    application.V200.Compression = c.wCompression;
    SCANPARAMETER_UNION device = ScanRequest(c.dwDeviceMode, c.bDeviceBits, 300, 2480);
    scanner->APScanParameter = application;
    scanner->NewScanParameter = device;
    scanner->dwScanLines = device.V200.LineNum;
    scanner->InitializeImageVariables(&job.item);
    scanner->InitializeBackgroundVariables(&job.item);
    EXPECT_EQ(StageIds(scanner->ImageStages), c.image);
    EXPECT_EQ(StageIds(scanner->BackgroundStages), c.background);
}

INSTANTIATE_TEST_SUITE_P(Formats, Conversion, ::testing::ValuesIn(kConversions),
                         [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.szName; });

TEST(ImagePlan, ConversionRecordsCarryTheWeightsAndFilter)
{
    std::unique_ptr<CScanner> scanner = MakeModel("CLima");
    JobItem job(scanner.get());
    job.item.fYCCRPart = 0.25;
    scanner->APScanParameter = ScanRequest(0x1000004, 12, 300, 2480);
    scanner->APScanParameter.V200.Compression = 0x0102;
    scanner->NewScanParameter = ScanRequest(4, 24, 300, 2480);
    scanner->InitializeImageVariables(&job.item);
    const auto& ycc = StageRecord<CImageProcess_Parameter_C24ToR2YCC>(scanner->ImageStages, 0);
    EXPECT_EQ(ycc.fYCCRPart, 0.25);
    EXPECT_EQ(ycc.fYCCGPart, 0.587);

    scanner->APScanParameter = ScanRequest(2, 8, 300, 2480);
    scanner->APScanParameter.V200.ColorFilter = 2;
    scanner->InitializeImageVariables(&job.item);
    const auto& gray = StageRecord<CImageProcess_Parameter_ColorToGray>(scanner->ImageStages, 0);
    EXPECT_EQ(gray.Pixel, 2480u);
    EXPECT_EQ(gray.ColorFilter, 2);
    EXPECT_EQ(gray.CofficientR, 0.212671);
    EXPECT_EQ(gray.CofficientG, 0.71516);
    EXPECT_EQ(gray.CofficientB, 0.072169);
}

TEST(BackgroundPlan, ResizesTheAlignedRasterToTheCallersWidth)
{
    // Feature 19: the device's own 2483 pixels, aligned down to 8, are 2480.
    const TestInquiry boundary8{8, 0, 0, {}};
    Planned odd("CFoxtrot", ScanRequest(2, 8, 300, 2483), boundary8);
    ASSERT_EQ(StageIds(odd.scanner->BackgroundStages), Ids({kNearest}));
    const auto& scale = StageRecord<CImageProcess_Parameter_Scale>(odd.scanner->BackgroundStages, 0);
    EXPECT_EQ(scale.dwSrcWidth, 2480u);
    EXPECT_EQ(scale.dwDestWidth, 2483u);
    EXPECT_EQ(scale.dwSrcLength, 1u);
    EXPECT_EQ(scale.dwDestLength, 1u);
    EXPECT_EQ(scale.dwBitsPerPixel, 8u);

    Planned even("CFoxtrot", ScanRequest(2, 8, 300, 2480), boundary8);
    EXPECT_EQ(StageIds(even.scanner->BackgroundStages), Ids({}));

    // Colour ends with the planar unpack, after the resize of a resized scan.
    Planned colour("CLima", ScanRequest(4, 24, 150, 2480));
    EXPECT_EQ(StageIds(colour.scanner->BackgroundStages), Ids({kNearest, kUnpack}));
}

TEST(BackgroundPlan, FullWidthWithoutFeature19)
{
    const Device_Features none[] = {0};
    CScanner bare(none);
    std::vector<BYTE> answer = InquiryAnswer(TestInquiry{8, 0, 0, {{24, 0x00}, {25, 0x0A}, {26, 0x29}}});
    bare.SetInquiryData(answer.data(), answer.size());
    JobItem bareJob(&bare);
    const SCANPARAMETER_UNION request = ScanRequest(2, 8, 200, 2480);
    bare.SetAPScanParameter(&request);
    bare.TransformScanParameter(&bareJob.item);
    // 0x0A29 = 2601/300 inch at 200 dpi is 1734 pixels, 1728 when aligned to 8.
    ASSERT_EQ(StageIds(bare.BackgroundStages), Ids({kNearest}));
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_Scale>(bare.BackgroundStages, 0).dwSrcWidth, 1728u);
}

TEST(HalftonePattern, TableInInquiryDataWithBounds)
{
    // Table at 200: count 3, patterns 4, 20, 7.
    TestInquiry inquiry{16, 0, 0, {{66, 0}, {67, 200}, {200, 3}, {201, 4}, {202, 20}, {203, 7}}};
    std::unique_ptr<CScanner> scanner = MakeModel("CLima", inquiry);
    EXPECT_EQ(ChooseHalftonePattern(scanner.get(), 1).bPattern, 4);
    EXPECT_EQ(ChooseHalftonePattern(scanner.get(), 2).bPattern, 0);  // 20 is no pattern
    EXPECT_EQ(ChooseHalftonePattern(scanner.get(), 3).bPattern, 7);
    EXPECT_EQ(ChooseHalftonePattern(scanner.get(), 3).dwPatternCount, 3u);

    // A count running past the data keeps only what lies inside it; an offset beyond it
    // is no table.
    TestInquiry cut{16, 0, 0, {{66, 0x01}, {67, 0x07}, {263, 9}, {264, 2}}};
    EXPECT_EQ(ChooseHalftonePattern(MakeModel("CLima", cut).get(), 1).dwPatternCount, 1u);
    TestInquiry beyond{16, 0, 0, {{66, 0x01}, {67, 0x20}}};
    EXPECT_EQ(ChooseHalftonePattern(MakeModel("CLima", beyond).get(), 1).dwPatternCount, 0u);
}

TEST(IRUVPlan, SplitsVisibleImageAndChannelResize)
{
    SCANPARAMETER_UNION request = ScanRequest(0x8000002, 8, 150, 2480, 3300);
    Planned planned("CDelta", request);
    CScanner& s = *planned.scanner;
    ASSERT_EQ(StageIds(s.ImageStages), Ids({kBilinear, kToG8}));
    ASSERT_EQ(s.IRUVStages.dwCount, 1u);
    EXPECT_EQ(s.IRUVStages.Entries[0].dwStageId, kBilinear);
    const auto& image = StageRecord<CImageProcess_Parameter_Scale>(s.ImageStages, 0);
    const auto& channel = StageRecord<CImageProcess_Parameter_Scale>(s.IRUVStages, 0);
    EXPECT_NE(&image, &channel);
    EXPECT_EQ(image.dwSrcWidth, 2480u);
    EXPECT_EQ(image.dwDestWidth, 1240u);
    EXPECT_EQ(image.dwBitsPerPixel, 24u);
    EXPECT_EQ(channel.dwBitsPerPixel, 8u);
    EXPECT_EQ(channel.dwSrcLength, image.dwSrcLength);
    EXPECT_EQ(image.blUseYRateFraction, 0);
    EXPECT_EQ(StageIds(s.BackgroundStages), Ids({kNearest, kToG8}));

    // A continuous scan resizes by the ratio alone.
    request.V200.CtrlMode = 0x4;
    Planned continuous("CGolf", request);
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_Scale>(continuous.scanner->ImageStages, 0).blUseYRateFraction, 1);
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_Scale>(continuous.scanner->IRUVStages, 0).blUseYRateFraction, 1);
}

TEST(IRUVPlan, ScreenedModesFromGray)
{
    SCANPARAMETER_UNION request = ScanRequest(5, 1, 300, 2480);
    Planned diffusion("CDelta", request);
    EXPECT_EQ(StageIds(diffusion.scanner->ImageStages), Ids({kToDiffusion}));
    EXPECT_EQ(StageIds(diffusion.scanner->BackgroundStages), Ids({}));
    EXPECT_EQ(diffusion.scanner->IRUVStages.dwCount, 0u);

    // The IR formats the device delivers as they are need no conversion.
    Planned channels("CGolf", ScanRequest(0x9000006, 8, 300, 2480));
    EXPECT_EQ(StageIds(channels.scanner->ImageStages), Ids({}));
}

}  // namespace
