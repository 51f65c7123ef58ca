// Arguments the crop exports and the merge derive from NIDATA: lengths at 300 dpi, the
// edge fill's source, the output layout, the scanner ids and the edge clean-up switches.
#include <gtest/gtest.h>

#include <cstring>

#include "imagelib/exports/crop_request_fields.h"

namespace {

NIDATA Record(uint16_t xRes, uint16_t yRes)
{
    NIDATA ni{};
    ni.InImage.XRes = xRes;
    ni.InImage.YRes = yRes;
    return ni;
}

TEST(CropRequestFields, AdjustedCropIsAddedAt300DpiRoundedAwayFromZero)
{
    struct Case {
        int16_t adj;
        uint16_t res;
        int64_t added;
    };
    const Case cases[] = {{-1, 200, -2}, {1, 200, 2}, {1, 300, 1}, {-3, 600, -2}, {7, 0, 0}, {0, 200, 0}};
    const SideLengths cached{10, 20, 30, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.adj << " at " << c.res);
        NIDATA ni = Record(c.res, c.res);
        ni.OutImage.AdjCrop = {c.adj, c.adj, c.adj, c.adj};
        const SideLengths s = ExtraCropOf(cached, ni);
        EXPECT_EQ(s.top, 10 + c.added);
        EXPECT_EQ(s.bottom, 20 + c.added);
        EXPECT_EQ(s.left, 30 + c.added);
        EXPECT_EQ(s.right, 40 + c.added);
    }
}

TEST(CropRequestFields, EdgeFillComesWholeFromTheRecordOnceAnyOfItIsSet)
{
    const SideLengths cached{1, 2, 3, 4};
    NIDATA ni = Record(200, 100);
    SideLengths s = EdgeFillOf(cached, ni);
    EXPECT_EQ(s.top, 1);
    EXPECT_EQ(s.right, 4);

    ni.OutImage.Edge.Left = 2;  // only one side given: all four from the record
    s = EdgeFillOf(cached, ni);
    EXPECT_EQ(s.top, 0);
    EXPECT_EQ(s.bottom, 0);
    EXPECT_EQ(s.left, 3);
    EXPECT_EQ(s.right, 0);

    ni.OutImage.Edge.Top = 1;
    ni.InImage.XRes = 0;
    s = EdgeFillOf(cached, ni);
    EXPECT_EQ(s.top, 3);
    EXPECT_EQ(s.left, 0);
}

TEST(CropRequestFields, OutputLayoutFollowsOutModeAndFillsItWhenZero)
{
    struct Case {
        uint8_t scanMode, bits;
        uint16_t outMode;
        int64_t outBits, outSeq;
        uint16_t outModeAfter;
    };
    const Case cases[] = {
        {kModeRGBPad, 32, 0, 32, kSeqRGBPad, kModeRGBPad},
        {kModePadRGB, 32, 0, 32, kSeqPadRGB, kModePadRGB},
        {kModeRGBPad, 32, kModeRGB, 24, kSeqRGB, kModeRGB},
        {kModeRGB, 24, kModePadRGB, 32, kSeqPadRGB, kModePadRGB},
        {kModeGray, 8, kModeRGB, 8, kSeqPlain, kModeRGB},
        {kModeRGB, 24, kModeGray, 24, kSeqRGB, kModeGray},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.scanMode) << " to " << c.outMode);
        NIDATA ni{};
        ni.InImage.ScanMode = c.scanMode;
        ni.InImage.BitsPerPixel = c.bits;
        ni.OutImage.OutMode = c.outMode;
        const OutputLayout l = OutputLayoutOf(ni);
        EXPECT_EQ(l.bits, c.outBits);
        EXPECT_EQ(l.channelSeq, c.outSeq);
        EXPECT_EQ(ni.OutImage.OutMode, c.outModeAfter);
    }
}

TEST(CropRequestFields, ScannerIdsAreReadFromTheModelsHexDigits)
{
    char model[24] = {};
    std::memcpy(model, "0A1fFe2B", 8);
    EXPECT_EQ(ScannerIdsOf(model).pid, 0x0A1F);
    EXPECT_EQ(ScannerIdsOf(model).vid, 0xFE2B);
    std::memcpy(model, "12x4", 4);
    EXPECT_EQ(ScannerIdsOf(model).pid, 0x1204);
}

TEST(CropRequestFields, EdgeCleanupBitsGiveErosionAndDocumentTypeUnlessTheKeyDecides)
{
    struct Case {
        uint8_t bits;
        std::optional<int32_t> key;
        EdgeCleanupSwitches want;
    };
    const Case cases[] = {
        {0x00, {}, {0, 1, 0}},      {0x02, {}, {1, 2, 0}}, {0x04, {}, {0, 1, 1}},
        {0x0C, {}, {0, 1, 3}},      {0x08, {}, {0, 1, 0}}, {0x02, 0, {0, 1, 0}},
        {0x00, 1, {1, 2, 0}},       {0x00, 2, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.bits) << " key " << c.key.value_or(-1));
        const EdgeCleanupSwitches s = EdgeCleanupSwitchesOf(c.bits, c.key);
        EXPECT_EQ(s.erodeDarkBorder, c.want.erodeDarkBorder);
        EXPECT_EQ(s.setPaddedColor, c.want.setPaddedColor);
        EXPECT_EQ(s.detectDocType, c.want.detectDocType);
    }
}

}  // namespace
