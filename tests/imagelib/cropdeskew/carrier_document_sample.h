// A document lying in a carrier sheet, drawn straight into the carrier-sheet record set's
// 100-dpi sample: dark backing, the clear sheet with its dark pattern band along the top,
// and a white document with a few text lines, all turned by the side's skew about the
// sample's centre. The edge map (inside a 16-pixel frame, as the engine keeps it) marks
// both pixels of every strong luminance step. The engine's first result is the sheet's
// outline: the side border candidates lie on the sheet's edges.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imagelib/cropdeskew/carrier_side_candidates.h"
#include "imagelib/cropdeskew/cdc_records.h"

struct CarrierDocumentDrawing {
    double angle = 0;                                   // degrees, as the engine reports it
    int W = 900, H = 1400;                              // sample pixels
    int sheetL = 30, sheetT = 20, sheetR = 870, sheetB = 1350;
    int band = 84;                                      // pattern band height in lines
    int docL = 150, docT = 130, docR = 750, docB = 1000;
    int backing = 20, clear = 200, pattern = 40, paper = 245;
};

class CarrierDocumentSample {
public:
    static constexpr int kFrame = 16;

    explicit CarrierDocumentSample(const CarrierDocumentDrawing& d)
        : d_(d), stride_(d.W + 2 * kFrame), lum(size_t(d.W) * d.H), edge(size_t(stride_) * (d.H + 2 * kFrame), 0)
    {
        const double th = -d.angle * 0.01745329, sn = std::sin(th), cs = std::cos(th);
        const double cx = d.W / 2.0, cy = d.H / 2.0;
        for (int y = 0; y < d.H; ++y)
            for (int x = 0; x < d.W; ++x) {
                // Back into the unturned drawing.
                const double u = cx + (x - cx) * cs + (y - cy) * sn, v = cy - (x - cx) * sn + (y - cy) * cs;
                lum[size_t(y) * d.W + x] = uint8_t(shade(u, v));
            }
        for (int y = 0; y < d.H; ++y)
            for (int x = 0; x < d.W; ++x) {
                const int l = at(x, y);
                if (x + 1 < d.W && std::abs(l - at(x + 1, y)) > 40) markPair(x, y, x + 1, y);
                if (y + 1 < d.H && std::abs(l - at(x, y + 1)) > 40) markPair(x, y, x, y + 1);
            }
    }

    // A point of the unturned drawing where it lies in the sample.
    void turned(double u, double v, int32_t* x, int32_t* y) const
    {
        const double th = -d_.angle * 0.01745329, sn = std::sin(th), cs = std::cos(th);
        const double cx = d_.W / 2.0, cy = d_.H / 2.0;
        *x = int32_t(std::lround(cx + (u - cx) * cs - (v - cy) * sn));
        *y = int32_t(std::lround(cy + (u - cx) * sn + (v - cy) * cs));
    }

    // The sample, the sheet's outline as the engine's first result, and the side's angle.
    void install(CDCRecordSet& set, CdcSide side = CdcSide::Front)
    {
        CDCInfo& info = set.info;
        info.SampleWidth = d_.W, info.SampleHeight = d_.H, info.SampleResolution = 100;
        info.pSmpImageLum = lum.data(), info.nSmpWidthStep = d_.W;
        info.pEdge = edge.data(), info.nEdgeSize = uint32_t(edge.size());
        info.nEdgeWidthStep = stride_;
        info.pEdgeOrigin = edge.data() + size_t(kFrame) * stride_ + kFrame;
        info.fScaleX = info.fScaleY = 3.0f;
        (side == CdcSide::Rear ? info.dAngleLastB : info.dAngleLastA) = d_.angle;
        CroppingInfo& c = info.CroppingInfo;
        const double midU = (d_.sheetL + d_.sheetR) / 2.0, midV = (d_.sheetT + d_.sheetB) / 2.0;
        turned(midU, d_.sheetT, &c.nBorderPos_T_X, &c.nBorderPos_T_Y);
        turned(d_.sheetL, midV, &c.nBorderPos_L_X, &c.nBorderPos_L_Y);
        turned(d_.sheetR, midV, &c.nBorderPos_R_X, &c.nBorderPos_R_Y);
        turned(midU, d_.sheetB, &c.nBorderPos_B_X, &c.nBorderPos_B_Y);
        csOuterBorderL(info) = csAltBorderL(info) = csPrevBorderL(info) = c.nBorderPos_L_X;
        csOuterBorderR(info) = csAltBorderR(info) = csPrevBorderR(info) = c.nBorderPos_R_X;
        info.nDocPos_Top = c.nBorderPos_T_Y, info.nDocPos_Bottom = c.nBorderPos_B_Y;
        info.nDocPos_Left = c.nBorderPos_L_X, info.nDocPos_Right = c.nBorderPos_R_X;
    }

    // Where the pattern band ends at the sheet's sides: the pattern end points.
    void patternEnds(int32_t* lx, int32_t* ly, int32_t* rx, int32_t* ry) const
    {
        turned(d_.sheetL + 30, d_.sheetT + d_.band, lx, ly);
        turned(d_.sheetR - 30, d_.sheetT + d_.band, rx, ry);
    }

    const CarrierDocumentDrawing& drawing() const { return d_; }

private:
    CarrierDocumentDrawing d_;
    int stride_;

public:
    std::vector<uint8_t> lum, edge;

private:
    int at(int x, int y) const { return lum[size_t(y) * d_.W + x]; }
    void markPair(int x0, int y0, int x1, int y1)
    {
        edge[size_t(y0 + kFrame) * stride_ + x0 + kFrame] = 0xC0;
        edge[size_t(y1 + kFrame) * stride_ + x1 + kFrame] = 0xC0;
    }
    int shade(double u, double v) const
    {
        if (u < d_.sheetL || u >= d_.sheetR || v < d_.sheetT || v >= d_.sheetB) return d_.backing;
        if (v < d_.sheetT + d_.band) return d_.pattern;
        if (u < d_.docL || u >= d_.docR || v < d_.docT || v >= d_.docB) return d_.clear;
        // Text lines every 0.3 inch, an inch in from the document's sides.
        const bool text = u > d_.docL + 100 && u < d_.docR - 100 && int(v - d_.docT) % 30 >= 20 &&
                          int(v - d_.docT) % 30 < 24 && v > d_.docT + 60 && v < d_.docB - 60;
        return text ? 30 : d_.paper;
    }
};
