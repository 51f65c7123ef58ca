// The run-length and mode codes of ITU-T T.4 as used by two-dimensional (T.6) coding:
// terminating codes 0..63 and make-up codes 64..1728 of each colour, the extended
// make-up codes 1792..2560 that both colours share, and the mode codes.
#pragma once

#include <cstdint>

struct T4Code {
    uint16_t bits;   // the code, right-aligned
    uint8_t length;  // its length in bits
};

enum class T4Colour : uint8_t { White = 0, Black = 1 };

const T4Code& T4Terminating(T4Colour colour, uint32_t run);  // run 0..63
const T4Code& T4MakeUp(T4Colour colour, uint32_t run);       // run a multiple of 64, 64..2560

constexpr T4Code kT4Pass{0x1, 4};        // 0001
constexpr T4Code kT4Horizontal{0x1, 3};  // 001
// Vertical modes by a1 - b1 from -3 to +3: VL3 VL2 VL1 V0 VR1 VR2 VR3.
constexpr T4Code kT4Vertical[7] = {{0x02, 7}, {0x02, 6}, {0x2, 3}, {0x1, 1},
                                   {0x3, 3},  {0x03, 6}, {0x03, 7}};
constexpr uint32_t kT4LongestMakeUp = 2560;
constexpr uint32_t kT4EofbBits = 24;  // two EOL codes, 000000000001 twice

// Calls emit(code) for each code of a run of `run` pixels: 2560 make-up codes while
// the run is 2560 or more, a make-up code for what is 64 or more, the terminating code.
template <class Emit>
inline void ForEachRunCode(T4Colour colour, uint32_t run, Emit&& emit)
{
    while (run >= kT4LongestMakeUp) {
        emit(T4MakeUp(colour, kT4LongestMakeUp));
        run -= kT4LongestMakeUp;
    }
    if (run >= 64) {
        emit(T4MakeUp(colour, run & ~63u));
        run &= 63u;
    }
    emit(T4Terminating(colour, run));
}

// Bits of the codes of one run.
uint32_t T4RunBits(T4Colour colour, uint32_t run);
