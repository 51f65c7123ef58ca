// A delivered page as the engine sees one side of it: the backing measured on its first
// strip, the whole page preprocessed into sample images and the edge map, then the
// detection steps run on the side's records.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "imagelib/cropdeskew/background_rows.h"
#include "imagelib/cropdeskew/backing_store.h"
#include "imagelib/cropdeskew/scan_info.h"
#include "imagelib/cropdeskew/skew_angle.h"
#include "imagelib/cropdeskew/strip_preprocessing.h"
#include "imagelib/cropdeskew/whole_document.h"

// The corners of a found box (top left, top right, bottom right, bottom left) in the
// border points' pixels: each border point fixes one side of the turned rectangle.
inline std::array<double, 8> CropCorners(const CroppingInfo& c, double angleDegrees)
{
    const double a = angleDegrees * 0.017453292519943295, cs = std::cos(a), sn = std::sin(a);
    const double top = c.nBorderPos_T_X * sn + c.nBorderPos_T_Y * cs;
    const double bottom = c.nBorderPos_B_X * sn + c.nBorderPos_B_Y * cs;
    const double left = c.nBorderPos_L_X * cs - c.nBorderPos_L_Y * sn;
    const double right = c.nBorderPos_R_X * cs - c.nBorderPos_R_Y * sn;
    const double p[4] = {left, right, right, left}, q[4] = {top, top, bottom, bottom};
    std::array<double, 8> out{};
    for (int i = 0; i < 4; ++i) out[2 * i] = p[i] * cs + q[i] * sn, out[2 * i + 1] = q[i] * cs - p[i] * sn;
    return out;
}

struct SideDetection {
    CDCRecordSet rs;
    int preprocessing = 0;

    SideDetection(const uint8_t* px, int width, int height, int channels, int dpi)
    {
        const int step = width * channels, seq = channels == 1 ? 0 : 1;
        rs.in.XResolution = rs.in.YResolution = dpi;
        rs.in.nIsBgStrip = 1;
        rs.bg.DoUseBackgroundLum = rs.bg.DoUseBackgroundChr = 1;
        const int firstStrip = std::min(height, dpi);
        std::vector<uint8_t> background(size_t(step) * firstStrip);
        int32_t lines = 0, linePair = 0;
        cdcIsLinePairsBGImage(px, 8, channels, seq, width, firstStrip, step, dpi, dpi, &linePair);
        cdcGetBackground(px, background.data(), width, firstStrip, 8, channels, seq, step, dpi, dpi, firstStrip, step,
                         18, &lines);
        const int32_t fill[3] = {255, 255, 255};
        cdcFindBackgroundColor(&rs.bg, &rs.in, width, 0, 1, 1, 1, linePair, px, background.data(), 8, channels, seq, width,
                               step, width, step, lines, dpi, dpi, 0, fill);
        CDCBadPixels bad{};
        preprocessing = cdcPreprocessing(&bad, &rs.bg, &rs.in, &rs.info, 0, 0, 0.2, px, 8, channels, seq, width,
                                         height, step);
    }
    ~SideDetection()
    {
        cdcDeleteInputInfo(rs.in);
        cdcDeleteCDCInfo(rs.info);
        cdcResetInfo(CdcSide::Front, rs.bg, rs.in, rs.info, rs.doc, rs.out);
    }
    SideDetection(const SideDetection&) = delete;
    SideDetection& operator=(const SideDetection&) = delete;

    // The skew vote with the whole-document step's arguments (regular mode). Degrees,
    // positive when the top rises to the right; 0 when none was found.
    double angle() const
    {
        const CDCInfo& in = rs.info;
        const bool shortDoc = (in.nDocPos_Bottom - in.nDocPos_Top) / in.SampleResolution < 6;
        const int32_t base = int32_t(1.2000000178813934 * (shortDoc ? 0.6 : 0.9) * in.SampleResolution);
        double a = 0;
        cdcGetSkewedAngle(rs.bg.DoDetectHorizontalA ? 0xF0 : 0xC0, &in, int32_t(0.05 * in.SampleResolution), &a, 2, 3,
                          0.1f, base);
        return a;
    }

    // The whole-document step on the page as one strip: the crop's corners in source
    // pixels (top left, top right, bottom right, bottom left); false when it failed.
    bool crop(int width, int height, std::array<double, 8>* corners)
    {
        CropDeskewSide side;
        side.isBgValid = rs.bg.IsBgValidA, side.backgroundVal = rs.bg.backgroundValA;
        side.doDetectHorizontal = rs.bg.DoDetectHorizontalA, side.doDetectSide = rs.bg.DoDetectSideA;
        side.isBgUniform = rs.bg.DoDetectSideA ? rs.bg.IsBgUniformA : 0;
        side.isBgStrip = 1, side.isPageMode = 1;
        int32_t request = 0;
        if (cdcCropDeskew(side, &rs.info, &request, width, height) != 1) return false;
        *corners = CropCorners(rs.info.CroppingInfo, rs.info.dAngleLastA);
        return true;
    }
};
