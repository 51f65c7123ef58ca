// The carrier-sheet entries called with one image and otherwise usual switches: crop
// and deskew on, carrier-sheet recognition of every type, lengths in 1/300 inch.
#pragma once

#include <cstdint>
#include <vector>

#include "imagelib/cropdeskew/carrier_entries.h"

// Wraps two entries with long argument lists so that a test sets a few fields and calls run(). A
// SideImage carries the pixel pointer and its geometry, the call structs hold the switches, and
// run() passes both on with fixed values for the rest and returns the outputs by value. Only
// FlatImage owns its pixels.
struct SideImage {
    const uint8_t* pixels = nullptr;
    int64_t bits = 24, width = 0, height = 0, bytesPerLine = 0, dpi = 150;
};

// Sizes, counts and angle start at -1, so an output the entry left unwritten differs from a
// written 0.
struct StripOutputs {
    int64_t message = 0, status = 0, width = -1, height = -1, lines = -1, badPixels = -1;
    float angle = -1;
};

struct StripCall {
    int32_t duplex = 1, rear = 0, firstDoc = 1, merge = 1, vertical = 0, crop = 1, deskew = 1;
    int64_t channelSeq = 1;
    bool withStatus = true;

    // With withStatus off the entry gets a null status pointer, and the returned status stays 0.
    StripOutputs run(const SideImage& image) const
    {
        StripOutputs o;
        o.message = m2sCarrierSheet(0x1234, 0x5678, image.pixels, duplex, rear, 1, 0, firstDoc, crop, 0, 0, deskew, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, merge, vertical, 0, 0, 0, 0, 0, 0, image.bits,
                                    channelSeq, image.width, image.height, image.bytesPerLine, image.dpi, image.dpi,
                                    300, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, &o.badPixels,
                                    &o.angle, &o.lines, &o.width, &o.height, withStatus ? &o.status : nullptr);
        return o;
    }
};

struct MergeOutputs {
    int64_t message = 0, status = 0, width = -1, height = -1, bytesPerLine = -1;
};

struct MergeTwoSidesCall {
    int32_t checkCarrierSheet = 1, vertical = 0, crop = 1, deskew = 1;
    int64_t srcChannelSeq = 1, dstChannelSeq = 1;

    // Only the front's geometry is passed, so rear must match it in size, stride and depth.
    MergeOutputs run(const SideImage& front, const uint8_t* rear, uint8_t** dst) const
    {
        MergeOutputs o;
        int64_t badA = 0, badB = 0;
        o.message = m2sMergeTwoSides(0x1234, 0x5678, front.pixels, rear, dst, 0, 1, crop, 0, 0, deskew, 0,
                                     checkCarrierSheet, 0, vertical, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, front.bits, srcChannelSeq, dstChannelSeq,
                                     front.width, front.height, front.bytesPerLine, front.dpi, front.dpi, 300, 0, 0,
                                     0, 0, 0, 0, 0, 0, 255, 255, 255, &badA, &badB, &o.width, &o.height,
                                     &o.bytesPerLine, &o.status);
        return o;
    }
};

// A plain colour image of one value.
struct FlatImage {
    std::vector<uint8_t> pixels;
    SideImage image;
    FlatImage(int width, int height, uint8_t value, int channels = 3)
        : pixels(size_t(width) * height * channels, value)
    {
        // Rows are unpadded: 100 pixels of 3 channels give 24 bits and 300 bytes per line. The
        // pointer refers to this object's vector, so a copy's image still points into the
        // original.
        image = {pixels.data(), 8 * channels, width, height, int64_t(width) * channels, 150};
    }
};
