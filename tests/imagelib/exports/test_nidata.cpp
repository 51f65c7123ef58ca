// NIDATA as the library, the driver and the backend see it: fields at the byte
// positions that follow from their widths, and the record's derived rules.
#include <cstring>

#include "veltro/nidata.h"
#include <gtest/gtest.h>

namespace {

// Packed fields are compared by value: EXPECT_EQ would bind a misaligned reference.
template <class T>
T Val(T value)
{
    return value;
}

template <class T>
void PutAt(uint8_t* record, size_t offset, T value)
{
    std::memcpy(record + offset, &value, sizeof(value));
}

TEST(NidataTest, FieldsSitAtTheirBytePositions)
{
    uint8_t raw[269] = {};
    PutAt<uint32_t>(raw, 28 + 8, 2480);            // InImage.Pixel
    PutAt<uint16_t>(raw, 28 + 16, 12);             // InImage.CurPages
    PutAt<uint16_t>(raw, 28 + 20, 300);            // InImage.XRes
    PutAt<uint32_t>(raw, 28 + 24, 7440);           // InImage.BytesPerLine
    raw[28 + 29] = 23;                             // InImage.BackgroundColor
    PutAt<uint16_t>(raw, 64 + 0, 0x2004);          // OutImage.OutMode
    raw[64 + 5 + 8] = 20;                          // OutImage.BW.DyThreshold
    PutAt<uint16_t>(raw, 64 + 5 + 4, 310);         // OutImage.BW.BytesPerLine
    raw[64 + 5 + 35] = 0x42;                       // OutImage.BW.G4SizeLowByte
    raw[64 + 41 + 16] = 0x35;                      // OutImage.Gray.JPEGQuality
    raw[64 + 73 + 41] = 0x36;                      // OutImage.Color.JPEGQuality
    PutAt<uint32_t>(raw, 64 + 125, 3508);          // OutImage.ImageHeight
    raw[64 + 136] = 9;                             // OutImage.InternalUse
    raw[64 + 139] = 5;                             // OutImage.Mask
    PutAt<int16_t>(raw, 64 + 149 + 2, -12);        // OutImage.AdjCrop.Top
    PutAt<uint16_t>(raw, 64 + 160 + 7, 640);       // OutImage.AO.AreaBottom
    PutAt<uint16_t>(raw, 64 + 169 + 2, 48);        // OutImage.Jpeg.JPEGDecodeLines
    PutAt<int16_t>(raw, 64 + 173 + 1, 600);        // FormLineRemoval.sLinePixelLengthIn300Dpi
    raw[268] = 0x77;                               // last reserved byte

    NIDATA ni;
    std::memcpy(&ni, raw, sizeof(ni));
    EXPECT_EQ(Val(ni.Size), 0u);
    EXPECT_EQ(Val(ni.InImage.Pixel), 2480u);
    EXPECT_EQ(Val(ni.InImage.CurPages), 12);
    EXPECT_EQ(Val(ni.InImage.XRes), 300);
    EXPECT_EQ(Val(ni.InImage.BytesPerLine), 7440u);
    EXPECT_EQ(Val(ni.InImage.BackgroundColor), 23);
    EXPECT_EQ(Val(ni.OutImage.OutMode), 0x2004);
    EXPECT_EQ(Val(ni.OutImage.BW.DyThreshold), 20);
    EXPECT_EQ(Val(ni.OutImage.BW.BytesPerLine), 310);
    EXPECT_EQ(Val(ni.OutImage.BW.G4SizeLowByte), 0x42);
    EXPECT_EQ(Val(ni.OutImage.Gray.JPEGQuality), 0x35);
    EXPECT_EQ(Val(ni.OutImage.Color.JPEGQuality), 0x36);
    EXPECT_EQ(Val(ni.OutImage.ImageHeight), 3508u);
    EXPECT_EQ(Val(ni.OutImage.InternalUse), 9);
    EXPECT_EQ(Val(ni.OutImage.Mask.FilterMaskSize), 5);
    EXPECT_EQ(Val(ni.OutImage.Mask.UnsharpMskSensitivity), 5);
    EXPECT_EQ(Val(ni.OutImage.AdjCrop.Top), -12);
    EXPECT_EQ(Val(ni.OutImage.AO.AreaBottom), 640);
    EXPECT_EQ(Val(ni.OutImage.Jpeg.JPEGDecodeLines), 48);
    EXPECT_EQ(Val(ni.OutImage.FormLineRemoval.sLinePixelLengthIn300Dpi), 600);
    EXPECT_EQ(Val(ni.OutImage.Reserved[28]), 0x77);
}

TEST(NidataTest, ModeRulesMaskTheJpegBit)
{
    struct Case {
        uint8_t mode;
        int plain, colour;
    };
    for (const Case& c : {Case{1, 0, 1}, Case{2, 0, 1}, Case{4, 1, 1}, Case{0x84, 1, 1}, Case{8, 2, 2},
                          Case{16, 5, 5}, Case{0x90, 5, 5}, Case{0, 0, 1}}) {
        EXPECT_EQ(ChannelSeqPlain(c.mode), c.plain) << int(c.mode);
        EXPECT_EQ(ChannelSeqColor(c.mode), c.colour) << int(c.mode);
    }
    EXPECT_EQ(ColorModeOf(0x84), kModeRGB);
}

TEST(NidataTest, SideStrideAndRegion)
{
    NIInImage in{};
    in.ScanType = 2;
    in.CurPages = 1;
    EXPECT_EQ(SideOf(in), 0);
    in.CurPages = 2;
    EXPECT_EQ(SideOf(in), 1);
    in.ScanType = 3;
    EXPECT_EQ(SideOf(in), 1);

    // A stride below the least bytes a line needs is replaced by that least number.
    in.BitsPerPixel = 1;
    in.Pixel = 1001;
    in.BytesPerLine = 100;
    EXPECT_EQ(StrideOf(in), 126u);
    in.BytesPerLine = 128;
    in.x = 9;
    in.y = 2;
    EXPECT_EQ(RegionOffsetOf(in), 2u * 128 + 2);
    // Widths whose line size passes 32 bits are computed without wrapping.
    in.BitsPerPixel = 32;
    in.Pixel = 0xFFFFFFFF;
    EXPECT_EQ(StrideOf(in), uint64_t(0xFFFFFFFF) * 4);
}

}  // namespace
