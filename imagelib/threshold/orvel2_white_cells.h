// Two operations on the white cells of the second generation's separated flat map
// that the engine's own path does not use: counting the dark steps under white
// cells, and growing white areas over cells mostly surrounded by white.
#pragma once
#include <cstdint>

namespace orvel2 {

// For every white cell (0xFF) of `map`, counts its not-white neighbours (of eight,
// inside the map) whose value in `gray` lies more than `dyDouble` above the cell's.
// With `apply` non-zero each such cell is lowered by its count (0xFF - n), so it is no
// longer white; every count is taken on the map as it was before the pass. `scratch`
// holds w x h bytes. Returns the sum of the counts.
uint64_t CountDarkSteps(uint8_t* map, const uint8_t* gray, uint8_t* scratch, uint64_t w, uint64_t h,
                        int32_t dyDouble, int apply);

// Every inner cell that is not white becomes white (255) when more than `minWhite` of
// its eight neighbours are white, judged on the map as it was before the pass; the
// edge rows and columns then copy their inner neighbours. Maps narrower or lower than
// three cells are left as they are. `scratch` holds w x h bytes.
void DilateWhite(uint8_t* map, uint8_t* scratch, uint64_t w, uint64_t h, int minWhite);

}  // namespace orvel2
