// Where a document's two edges lie in an edge profile: the shift at which the profile (with
// an optional second profile added) reaches the heights a pattern expects at its first and
// last position, scored by the profile mass around those two positions.
#pragma once

#include <cstdint>

struct HistPosition {
    int32_t found;  // 1 when a shift scored above 0
    int32_t seq;    // the direction searched: 1 forwards, -1 on the reversed profile
    int32_t pos;    // the best shift, negative when the pattern starts before the profile
    int32_t size;   // the pattern length
};

// direction 1 searches the profile as it is, -1 reversed, 0 forwards then, when nothing
// is found, reversed. limit 0 is automatic (n - m + 2 border + resolution, also the
// most). Results: 1; -2 wrong arguments (found 0, seq 0, pos 0, size m); -9 memory.
int cdcDetectHistPosition(const int32_t* profile, const int32_t* second, int32_t n, int32_t direction,
                          const int32_t* pattern, int32_t m, int32_t limit, int32_t border, int32_t resolution,
                          HistPosition* out);
