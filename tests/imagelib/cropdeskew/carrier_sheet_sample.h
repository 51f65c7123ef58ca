// A carrier sheet drawn straight into the engine's sample images (100 dpi luminance
// and edge map) of the carrier-sheet record set: a top band, dark across the sheet,
// with bright 1/8-inch bars at a bar pattern's cells, or a solid band of a given width.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "imagelib/cropdeskew/carrier_bar_family.h"
#include "imagelib/cropdeskew/cdc_records.h"

enum class SheetPattern { Type5, Type1Or2, Band };

struct SheetDrawing {
    SheetPattern pattern = SheetPattern::Type1Or2;
    bool mirrored = false;
    double angle = 0;  // degrees, as the engine reports the side's skew
    double widthIn = 12, heightIn = 2.5;
    double leftIn = 2, topIn = 0.5;  // pattern start along the band; sheet top at the centre column
    double bandWidthIn = 8.593;      // solid band only
    int backing = 20, clear = 200, dark = 30, bright = 230;
    std::vector<std::pair<int, int>> extraBright;  // (row, cell), cells may lie outside the pattern
    std::vector<std::pair<int, int>> removed;      // pattern bars drawn dark
};

class CarrierSheetSample {
public:
    static constexpr int kDpi = 100;

    explicit CarrierSheetSample(const SheetDrawing& d) : d_(d)
    {
        W = int(std::lround(d.widthIn * kDpi));
        H = int(std::lround(d.heightIn * kDpi));
        lum.assign(size_t(W) * H, uint8_t(d.backing));
        edge.assign(size_t(W) * H, 0);
        const double th = -d.angle * 0.01745329, sn = std::sin(th), cs = std::cos(th);
        const double cx = W / 2, ox = 0, oy = d.topIn * kDpi - cx * sn / cs;
        const double band = d.pattern == SheetPattern::Band ? 0.475 : 0.835;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const double dx = x - ox, dy = y - oy;
                const double u = (dx * cs + dy * sn) / kDpi, v = (-dx * sn + dy * cs) / kDpi;
                lum[size_t(y) * W + x] = uint8_t(shade(u, v, band));
                if (std::fabs(v - band) * kDpi < 0.75 || std::fabs(v) * kDpi < 0.75) edge[size_t(y) * W + x] = 192;
            }
    }

    // Points the carrier-sheet record set's sample at the drawing; the top border point
    // lies on the sheet's top edge at the centre column.
    void install(CDCInfo& info, CdcSide side = CdcSide::Front) const
    {
        info.SampleWidth = W;
        info.SampleHeight = H;
        info.SampleResolution = kDpi;
        info.pSmpImageLum = const_cast<uint8_t*>(lum.data());
        info.nSmpWidthStep = W;
        info.pEdgeOrigin = const_cast<uint8_t*>(edge.data());
        info.nEdgeWidthStep = W;
        (side == CdcSide::Rear ? info.dAngleLastB : info.dAngleLastA) = d_.angle;
        info.CroppingInfo.nBorderPos_T_X = W / 2;
        info.CroppingInfo.nBorderPos_T_Y = int(std::lround(d_.topIn * kDpi));
    }

    int W = 0, H = 0;
    std::vector<uint8_t> lum, edge;

private:
    int shade(double u, double v, double band) const
    {
        if (v < 0) return d_.backing;
        if (v >= band || u < 0 || u > d_.widthIn) return d_.clear;
        if (d_.pattern == SheetPattern::Band)
            return u >= d_.leftIn && u < d_.leftIn + d_.bandWidthIn ? d_.dark : d_.clear;
        const int cell = int(std::floor((u - d_.leftIn) / 0.125));
        const bool t5 = d_.pattern == SheetPattern::Type5;
        // Depths of the two bar rows, each around its sample line.
        const double rows[2][2] = {{t5 ? 0.15 : 0.2, t5 ? 0.33 : 0.55}, {t5 ? 0.40 : 0.6, t5 ? 0.56 : 0.8}};
        const BarFamily& fam = t5 ? cdcsBarFamilyT5() : cdcsBarFamilyT1T2();
        for (int row = 0; row < 2; ++row) {
            if (v < rows[row][0] || v >= rows[row][1]) continue;
            if (has(d_.extraBright, row, cell)) return d_.bright;
            if (cell < 0 || cell >= kBarCells || has(d_.removed, row, cell)) return d_.dark;
            const int at = d_.mirrored ? kBarCells - 1 - cell : cell;
            return fam.templ[row][at] == 1 ? d_.bright : d_.dark;
        }
        return d_.dark;
    }
    static bool has(const std::vector<std::pair<int, int>>& cells, int row, int cell)
    {
        for (const auto& c : cells)
            if (c.first == row && c.second == cell) return true;
        return false;
    }

    SheetDrawing d_;
};
