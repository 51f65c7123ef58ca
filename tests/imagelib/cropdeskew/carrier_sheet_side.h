// One delivered side through the carrier-sheet steps in the order the carrier-sheet
// layer runs them: the engine's detection in carrier-sheet mode on the carrier-sheet
// record set, the pattern recognisers for the configured sheet type, the crop inside a
// recognised sheet and the final full-resolution geometry.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "imagelib/cropdeskew/carrier_crop.h"
#include "imagelib/cropdeskew/carrier_geometry.h"
#include "imagelib/cropdeskew/carrier_pattern_band.h"
#include "imagelib/cropdeskew/carrier_pattern_bars.h"
#include "tests/imagelib/cropdeskew/side_detection.h"

struct CarrierSheetSide {
    SideDetection side;
    CDCInfo detected;  // the engine's result in sample pixels, before the recognisers
    int width, height;
    int32_t isCS = 0, invert = 0, leftX = 0, leftY = 0, rightX = 0, rightY = 0;
    double ptnHeight = 0.835;
    int cropResult = 0;
    int32_t requestHeight = 0;

    CarrierSheetSide(const uint8_t* px, int w, int h, int channels, int dpi)
        : side(px, w, h, channels, dpi), width(w), height(h)
    {
        cdcModule().carrierSheetMode = 1;
        cdcRecordSet(1) = side.rs;
        CropDeskewSide s;
        const CDCBackground& bg = side.rs.bg;
        s.isBgValid = bg.IsBgValidA, s.backgroundVal = bg.backgroundValA;
        s.doDetectHorizontal = bg.DoDetectHorizontalA, s.doDetectSide = bg.DoDetectSideA;
        s.isBgUniform = bg.DoDetectSideA ? bg.IsBgUniformA : 0;
        s.isBgStrip = 1, s.isPageMode = 1, s.carrierSheet = 1;
        int32_t request = 0;
        cdcCropDeskew(s, &cdcRecordSet(1).info, &request, w, h);
        detected = cdcRecordSet(1).info;
    }
    ~CarrierSheetSide()
    {
        side.rs = cdcRecordSet(1);  // the engine may have released buffers of the set
        cdcRecordSet(1) = CDCRecordSet{};
        cdcModule().carrierSheetMode = 0;
    }
    CarrierSheetSide(const CarrierSheetSide&) = delete;
    CarrierSheetSide& operator=(const CarrierSheetSide&) = delete;

    // The configured sheet type of each pattern: its bit set of enabled types.
    static int TypeBits(int kind) { return kind == 5 ? 17 : kind == 3 ? 5 : kind == 4 ? 8 : 1; }

    // Recognition on the engine's result; true when a sheet was recognised.
    bool recognise(int csType)
    {
        cdcRecordSet(1).info = detected;
        isCS = invert = leftX = leftY = rightX = rightY = 0;
        ptnHeight = 0.835;
        cdcsCSRecognition_T5(0, 0, 0, csType, &isCS, &invert, &leftX, &leftY, &rightX, &rightY, &ptnHeight);
        if (!isCS) cdcsCSRecognition_T3T4(0, 0, csType, &isCS, &invert, &leftX, &leftY, &rightX, &rightY, &ptnHeight);
        if (isCS == 0 || isCS == 1 || isCS == 2)
            cdcsCSRecognition_T1T2(0, 0, 0, csType <= 2 ? csType : 2 - (csType & 1), &isCS, &invert, &leftX, &leftY,
                                   &rightX, &rightY, &ptnHeight);
        return isCS != 0;
    }

    // The crop inside the recognised sheet (when one was) and the final geometry; the
    // document below the pattern is searched from its top and its skew measured again.
    void crop(int deskewAgain)
    {
        double remain = 0;
        if (isCS)
            cropResult = cdcsCSCropDeskew(&remain, 0, 0, 0, 0, 0, ptnHeight, 0, isCS, deskewAgain, 1, leftX, leftY,
                                          rightX, rightY, 0);
        const int32_t cut[4] = {0, 0, 0, 0};
        cdcsSetCSParameters(0, isCS, invert, 0, 0, cut, 0, width, height, &requestHeight);
    }

    // A sample point at full resolution.
    std::array<double, 2> source(int32_t x, int32_t y) const
    {
        const CDCInfo& i = cdcRecordSet(1).info;
        return {x * double(i.fScaleX), (y - i.nSmpTopExRows) * double(i.fScaleY)};
    }

    // The final box's corners in source pixels.
    std::array<double, 8> corners() const
    {
        return CropCorners(cdcRecordSet(1).info.CroppingInfo, cdcRecordSet(1).info.dAngleLastA);
    }
    double angle() const { return cdcRecordSet(1).info.dAngleLastA; }
};
