// A form-line work plane with drawn ink and the records one object analysis needs, all
// under one owner tag released at the end.
#pragma once

#include <algorithm>
#include <vector>

#include "imagelib/toolkit/component_fill.h"
#include "imagelib/toolkit/form_line_lists.h"
#include "imagelib/toolkit/form_line_segments.h"
#include "imagelib/toolkit/tracked_memory.h"
#include "toolkit_test_images.h"

struct FormLinePlane {
    static constexpr ZROwnerTag kTag = 0xF1A7;
    int32_t w, h;
    std::vector<uint8_t> pixels;
    ZRImage image;
    FLRObject object;
    FLRSegmentStore store;
    FLRParam param;
    FLRWorkBufs bufs{};
    FLRLineList list;
    FLRLineRequest request{3, -1};
    FormLinePlane(int32_t width, int32_t height, uint16_t dpi = 300)
        : w(width), h(height), pixels(size_t(width) * size_t(height), 128), image(GrayView(pixels, width, height))
    {
        image.usXResolution = image.usYResolution = dpi;
        flrObjectInit(&object, kTag, ZR_STORAGE_TRACKED);
        flrInitSegmentStore(&store, kTag, ZR_STORAGE_TRACKED);
        flrParamInit(&param, dpi);
        flrInitWorkBufs(&bufs, kTag, ZR_STORAGE_TRACKED);
        flrLineListInit(&list, kTag, ZR_STORAGE_TRACKED);
    }
    ~FormLinePlane() { FreeOwnerBlocks(1, 0, kTag); }
    void Ink(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t v = 0)
    {
        for (int32_t y = y0; y <= y1; ++y) std::fill(pixels.begin() + y * w + x0, pixels.begin() + y * w + x1 + 1, v);
    }
    // Labels the object at (x, y) 1 and takes its box, as the scan does.
    void Take(int32_t x, int32_t y)
    {
        flrObjectReset(&object);
        zrFillValueComponent(1, &image, x, y, 1, reinterpret_cast<ZRComponent*>(&object), &bufs.zr_s_SeedsA,
                             &bufs.zr_s_SeedsB);
        object.iMinSide = std::min(object.iWidth, object.iHeight);
    }
    int32_t Count(uint8_t v) const { return int32_t(std::count(pixels.begin(), pixels.end(), v)); }
};
