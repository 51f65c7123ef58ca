// A page turned back by a known angle through the engine's output image: the side's
// records set for one whole-page strip, the output rectangle the page's own size in the
// deskewed frame, padded with white.
#pragma once

#include <cstdint>
#include <vector>

#include "imagelib/cropdeskew/cdc_records.h"
#include "imagelib/cropdeskew/output_image.h"
#include "imagelib/cropdeskew/scan_info.h"

struct OutputTurn {
    CDCRecordSet rs;
    int32_t width, height, channels;

    OutputTurn(int32_t w, int32_t h, int32_t ch, int32_t dpi, double angle) : width(w), height(h), channels(ch)
    {
        rs.in.XResolution = rs.in.YResolution = dpi;
        rs.bg.DoPadColor = 1;
        rs.bg.PaddedColorR = rs.bg.PaddedColorG = rs.bg.PaddedColorB = 255;
        rs.out.CropPosX_Beg = rs.out.CropPosY_Beg = 0;
        rs.out.CropPosX_End = rs.out.OutWidth = w;
        rs.out.CropPosY_End = rs.out.OutHeight = h;
        rs.out.dOutAngleA = angle;
        rs.doc.dDocAngle = angle;
    }
    ~OutputTurn() { cdcDeleteOutputInfo(rs.out); }
    OutputTurn(const OutputTurn&) = delete;
    OutputTurn& operator=(const OutputTurn&) = delete;

    int run(const uint8_t* src, uint8_t* dst)
    {
        const int32_t seq = channels == 1 ? 0 : 1, step = width * channels;
        return cdcGetOutputImage(&rs.bg, &rs.in, &rs.info, &rs.doc, &rs.out, src, dst, 8, channels, seq, channels,
                                 seq, width, height, step, step);
    }
};
