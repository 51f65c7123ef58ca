// 256-bin histogram helpers of the kit.
#pragma once

#include <cstdint>

int ikHistogramArgMax(const int32_t* hist);
int ikValleyLeft(const int32_t* hist, int start);
int ikValleyRight(const int32_t* hist, int start);
// peaks has room for 128 entries; highest (optional) is written only on a higher top.
void ikHistogramPeaks(const int32_t* hist, int32_t* peaks, int32_t* count, int32_t* highest);
void ikHistogramRange(const int32_t* hist, int32_t* first, int32_t* last);
void ikSmoothHistogram(int32_t* hist, int passes);
// Debug plot through MDBG_IMG; an empty histogram draws nothing. 0 or -4001.
int ikPlotHistogram(const int32_t* hist, const char* fileName);
