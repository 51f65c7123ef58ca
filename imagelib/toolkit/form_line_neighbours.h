// What lies around a part of an object: finished ink in rings about its centre, the
// label its neighbours mostly carry, and ink met by probes across its two ends.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/form_line_probe_bands.h"
#include "imagelib/toolkit/form_line_records.h"

// Rings of growing boxes about centre out to radiusMm; a side leaving the image is
// clamped and no longer tested. Mode 1 also takes pixels of 0. 1 when any pixel hits.
int32_t flrRingHasLabel(const ZRImage* image, ZRPoint centre, int32_t radiusMm, int32_t step, uint8_t mask,
                        int32_t mode);
// The most frequent (pixel & mask) among the 4-neighbours of the part's pixels, not the
// part's own label; the first seen wins a tie; 128 when none.
uint8_t flrDominantNeighbourLabel(const ZRImage* image, const ZRRect* box, uint8_t label, uint8_t mask);
// Probe bands across both ends of a thin part (direction 1 horizontal, 2 vertical);
// flrProbeBothEnds' answer, 0 when the part shows no candidate.
int32_t flrProbeLineEnds(const ZRImage* image, FLRObject* part, const FLRSegmentStore* store, const FLRParam* param,
                         uint8_t label, FLRProbeBand* a, FLRProbeBand* b, int32_t direction);
