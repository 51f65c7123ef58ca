// The transition analysers of the older blank-page entry: light-to-dark transitions counted
// in blocks along four strips and then along lines walked from the page centre to each
// corner; a block dense enough in transitions means content. color reads 24-bit pages,
// gray 8-bit pages.
#pragma once

#include <cstdint>

// 0 content, 1 blank candidate, 2 when a strip cannot be viewed (fewer rows than h_ref).
// Stores the page's ground level in the module state.
int32_t color(const uint8_t* page, uint64_t width, uint64_t high, uint32_t resolution, uint16_t mode,
              int32_t no_check, double user, double gamma, double threshold, uint64_t h_ref, uint64_t w_ref,
              uint64_t area);
int32_t gray(const uint8_t* page, uint64_t width, uint64_t high, uint32_t resolution, uint16_t mode,
             int32_t no_check, double user, double gamma, double threshold, uint64_t h_ref, uint64_t w_ref,
             uint64_t area);

// One quadrant (cordMode 1 lower right, 2 lower left, 3 upper left, 4 upper right): 1 no
// content (also for free = 1), 0 content. The page is read in place, so any order of
// quadrants works and the release call has nothing left to free.
int32_t ColorCountTransitionNumber(const uint8_t* page, uint64_t width, uint64_t high, int32_t background,
                                   uint8_t limit_point, uint8_t color_point, double line, int32_t cordMode,
                                   int32_t user_define, int32_t no_check1, int32_t back, uint64_t h_ref,
                                   uint64_t w_ref, uint64_t area, int32_t jump, uint64_t istr, uint64_t iend,
                                   uint64_t jstr, uint64_t jend, int32_t free);
int32_t GrayCountTransitionNumber(const uint8_t* page, uint64_t width, uint64_t high, int32_t background,
                                  uint8_t limit_point, uint8_t gray_point, double line, int32_t cordMode,
                                  int32_t user_define, int32_t no_check1, int32_t back, uint64_t h_ref,
                                  uint64_t w_ref, uint64_t area, int32_t jump, uint64_t istr, uint64_t iend,
                                  uint64_t jstr, uint64_t jend, int32_t free);
