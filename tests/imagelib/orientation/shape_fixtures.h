// Contours for the shape classifier tests: an F-like outline walked one pixel at a time,
// and a template made from it upright with limits wide open, so only the start point,
// the alignment and the vote decide.
#pragma once
#include <cstring>
#include <vector>

#include "imagelib/orientation/shape_features.h"
#include "imagelib/orientation/shape_signature.h"
#include "imagelib/toolkit/centroids.h"
#include "imagelib/toolkit/tracked_memory.h"

// Clockwise on the page, about 190 points, its top edge straight above the centre.
inline std::vector<ZRPoint> FOutline(int ox = 200, int oy = 200)
{
    const ZRPoint corners[] = {{0, 0},   {30, 0},  {30, 8},  {10, 8},  {10, 18},
                               {24, 18}, {24, 26}, {10, 26}, {10, 50}, {0, 50}};
    std::vector<ZRPoint> out;
    for (size_t i = 0; i < 10; ++i) {
        ZRPoint a = corners[i];
        const ZRPoint b = corners[(i + 1) % 10];
        while (a.x != b.x || a.y != b.y) {
            out.push_back({ox + a.x, oy + a.y});
            a.x += (b.x > a.x) - (b.x < a.x);
            a.y += (b.y > a.y) - (b.y < a.y);
        }
    }
    return out;
}

// The outline turned clockwise on the page by quarter turns about (ox, oy).
inline std::vector<ZRPoint> Turned(std::vector<ZRPoint> p, int quarters, int ox = 200, int oy = 200)
{
    for (ZRPoint& q : p)
        for (int k = 0; k < quarters; ++k) q = {ox - (q.y - oy), oy + (q.x - ox)};
    return p;
}

inline AOShapeTemplate TemplateOf(const std::vector<ZRPoint>& p, uint32_t code)
{
    const ZROwnerTag tag = ZR_OWN_TAG();
    const int32_t n = int32_t(p.size());
    ZRCentroid c{};
    c.iScale = 128;
    zrCentroid(p.data(), n, &c);
    int32_t start = 0;  // the top edge point nearest the centre's column
    for (int32_t i = 0; i < n; ++i)
        if (p[i].y == p[0].y && std::abs(p[i].x - c.dX) < std::abs(p[start].x - c.dX)) start = i;
    std::vector<ZRPoint> fromStart(p.begin() + start, p.end());
    fromStart.insert(fromStart.end(), p.begin(), p.begin() + start);
    AOShapeScratch s;
    AOInitShapeScratch(s, tag);
    AOShapeTemplate t;
    AOMeasureShape(s, fromStart.data(), n, t);
    ZRBuf sig;
    zrInitBuf(&sig, nullptr, 0, 0, tag, ZR_STORAGE_TRACKED);
    AOAngleSignature(p.data(), n, &c, &sig, start, 1, 0.0);
    AOQuantiseSignature(t.acTurn, 64, 12.566370614359172, 127, 12.566370614359172, 127, &sig);
    zrFreeOwner(0, tag);
    std::strcpy(t.szLabel, "fixture");
    t.uiCode = code;
    for (int j = 0; j < 16; ++j) t.dFeatureNorm2 += double(t.aiFeature[j]) * t.aiFeature[j];
    t.dProjLimit = 1e10;
    t.uiL1Limit = 1000000;
    t.iMinRatio = 0;
    t.iMaxRatio = 1000000000;
    t.iTurnLimit = 10000000;
    t.ucStartFlag = 1;
    return t;
}
