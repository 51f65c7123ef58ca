// A side's sample edge map drawn by hand: a 16-pixel margin around W x H sample pixels,
// and the outline of a turned rectangle as a two-pixel line of strong edges, with the
// rough document box the preprocessing would have found.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imagelib/cropdeskew/cdc_records.h"
#include "imagelib/cropdeskew/edge_map.h"

struct EdgeMapFixture {
    static constexpr int kMargin = 16;
    int width, height;
    std::vector<uint8_t> map;
    std::vector<uint8_t> lum;  // luminance sample, width x height
    CDCInfo info;

    EdgeMapFixture(int w, int h, uint8_t backing = 30)
        : width(w), height(h), map(size_t(w + 2 * kMargin) * (h + 2 * kMargin), 0), lum(size_t(w) * h, backing)
    {
        info.SampleWidth = w;
        info.SampleHeight = h;
        info.SampleResolution = 100;
        info.nEdgeWidthStep = w + 2 * kMargin;
        info.pEdgeOrigin = map.data() + size_t(kMargin) * info.nEdgeWidthStep + kMargin;
        info.pSmpImageLum = lum.data();
        info.pSmpImageOrg = lum.data();
        info.nSmpWidthStep = w;
        info.nDocPos_Left = 0, info.nDocPos_Top = 0, info.nDocPos_Right = w, info.nDocPos_Bottom = h;
    }
    uint8_t& at(int x, int y) { return info.pEdgeOrigin[y * info.nEdgeWidthStep + x]; }
    void mark(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < width && y < height) at(x, y) |= kEdgeStrong;
    }
    void line(double x0, double y0, double x1, double y1)
    {
        const int n = int(std::hypot(x1 - x0, y1 - y0) * 4) + 1;
        for (int i = 0; i <= n; ++i) {
            const double x = x0 + (x1 - x0) * i / n, y = y0 + (y1 - y0) * i / n;
            const int ix = int(std::lround(x)), iy = int(std::lround(y));
            mark(ix, iy), mark(ix + 1, iy), mark(ix, iy + 1);
        }
    }
    // Corners of a w x h rectangle around (cx, cy) turned by `degrees` (positive: its top
    // rises to the right): top left, top right, bottom right, bottom left.
    static std::vector<std::pair<double, double>> Corners(double cx, double cy, double w, double h, double degrees)
    {
        const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
        std::vector<std::pair<double, double>> out;
        for (auto [u, v] : {std::pair{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}})
            out.push_back({cx + u * c + v * s, cy - u * s + v * c});
        return out;
    }
    // Distance of a point from the line through two corners.
    static double DistanceFromLine(double px, double py, std::pair<double, double> a, std::pair<double, double> b)
    {
        const double dx = b.first - a.first, dy = b.second - a.second;
        return std::fabs((px - a.first) * dy - (py - a.second) * dx) / std::hypot(dx, dy);
    }
    // The luminance sample of the same turned rectangle: its paper at `level`.
    void paper(double cx, double cy, double w, double h, double degrees, uint8_t level)
    {
        const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                if (std::fabs(dx * c - dy * s) <= w / 2 && std::fabs(dx * s + dy * c) <= h / 2)
                    lum[size_t(y) * width + x] = level;
            }
    }
    // The outline, and the document box as the bounding box of what lies inside the map.
    void document(double cx, double cy, double w, double h, double degrees)
    {
        const auto k = Corners(cx, cy, w, h, degrees);
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (int i = 0; i < 4; ++i) {
            line(k[i].first, k[i].second, k[(i + 1) % 4].first, k[(i + 1) % 4].second);
            x0 = std::min(x0, k[i].first), x1 = std::max(x1, k[i].first);
            y0 = std::min(y0, k[i].second), y1 = std::max(y1, k[i].second);
        }
        info.nDocPos_Left = std::max(0, int(x0));
        info.nDocPos_Top = std::max(0, int(y0));
        info.nDocPos_Right = std::min(width, int(x1) + 2);
        info.nDocPos_Bottom = std::min(height, int(y1) + 2);
    }
};
