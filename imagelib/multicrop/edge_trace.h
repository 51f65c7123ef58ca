// Level-3 log lines of one document's measurement: the extreme points, the stretch
// extents, the per-edge fits with their angles, and the lines and corners of the corner
// stage. With them the log shows which edges an angle came from.
#pragma once
#include <cstdint>

#include "imagelib/multicrop/edge_state.h"

// Each call names the calling source file and line for the "[file:line]" head.
// The eight extreme points; `head` follows that head.
void McdTracePoints(const McdEdgeState& s, const char* head, const char* file, int line);
void McdTraceStretches(const int32_t edge_width[12], const char* file, int line);
// multi, theta, slope and error of the four fitted edges.
void McdTraceEdgeFits(const McdEdgeState& s, const char* file, int line);
// The four lines as the corner stage receives them.
void McdTraceLines(const McdEdgeState& s, const char* file, int line);
// Corners 0..3 from the lines (01, 12, 23, 30).
void McdTraceCorners(const double* x, const double* y, const char* file, int line);
