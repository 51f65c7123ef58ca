// Flatbed pages of bright cards on a black background as the whole-page crop exports
// take them, and the library's result store emptied around each test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "imagelib/services/allocator.h"
#include "veltro/nidata.h"
#include "imagelib/multicrop/result_store.h"
#include "tests/imagelib/multicrop/multi_crop_run.h"

// A gray (or, with colour, RGB) flatbed page record asking for every document cut out
// and deskewed (AutoCrop 0x80 with Rotate 1); OutMode 0 takes the scan mode.
inline NIDATA FlatbedRecord(const mcd_test::Page& pg, bool colour = false)
{
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    in.ScanType = 0;
    in.ScanMode = colour ? kModeRGB : kModeGray;
    in.BitsPerPixel = colour ? 24 : 8;
    in.SamplePerPixel = colour ? 3 : 1;
    in.Pixel = uint32_t(pg.w);
    in.Line = uint32_t(pg.h);
    in.BytesPerLine = uint32_t(pg.w * (colour ? 3 : 1));
    in.XRes = in.YRes = pg.dpi;
    in.CurPages = 1;
    in.BackgroundColor = 0;
    ni.OutImage.Color.BackgroundColorR = ni.OutImage.Color.BackgroundColorG = ni.OutImage.Color.BackgroundColorB = 255;
    ni.OutImage.Gray.BackgroundColor = 255;
    ni.OutImage.AutoCrop = 0x80;
    ni.OutImage.Rotate = 1;
    return ni;
}

// Five cards 60 px or more apart on a 1200 x 900 page at 100 dpi.
inline mcd_test::Page FiveCards()
{
    return mcd_test::Render(1200, 900, 100,
                            {{180, 160, 200, 120, 0},
                             {520, 160, 220, 140, 0},
                             {900, 200, 180, 260, 0},
                             {250, 600, 260, 180, 0},
                             {700, 640, 240, 200, 0}});
}

class StoreEmptied : public ::testing::Test {
protected:
    void SetUp() override { McdFreeStore(&McdLibraryStore()); }
    void TearDown() override { McdFreeStore(&McdLibraryStore()); }
};
