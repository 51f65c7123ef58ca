// Which weak-edge cells the threshold families hand to the cell kernel: the page
// class picks a test over the 7 x 7 block of the edge map around the cell.
#pragma once
#include <cstdint>
#include <vector>

namespace orvel {

enum class PageClass { mostlyStrong, fewStrong, middling };  // 1, 30, 40

// Up to 5 acts as class 1, 6 to 36 as class 30, 37 and above as class 40.
PageClass FoldPageClass(int value);

// Border cells (the three leftmost and three rightmost of a row) leave out the three
// neighbours three rows up and to the left, or three rows down and to the right.
enum CellSide { kLeftBorder = 0, kRightBorder = 1, kInner = 2 };

// Edge-map neighbours one cell examines, as linear offsets, with the count of marked
// cells (centre included) that calls the kernel; 0 means only a strong cell does.
struct Neighbourhood {
    std::vector<int64_t> offsets;
    int markedNeeded = 0;
};

// Class 1: any strong neighbour, or 3 marked cells among the 48; class 30: the same
// with 6 among 46 (not the cells straight three rows up and down); class 40: any
// strong neighbour.
Neighbourhood BuildNeighbourhood(PageClass cls, CellSide side, int64_t cols);

// Whether a cell of the class and side examines its neighbour dy rows down, dx right.
bool Examines(PageClass cls, CellSide side, int dy, int dx);

// Whether the weak cell at `edge` calls the kernel. Every offset must lie inside the map.
bool CallsKernel(const uint8_t* edge, const Neighbourhood& n);

// The same with the neighbourhood taken on the spot, for callers that decide one cell
// at a time and keep no neighbourhood.
bool CallsKernelAt(const uint8_t* edge, PageClass cls, CellSide side, int64_t cols);

// The same for cell `cell` of a map of `cells` cells, leaving out neighbours outside it.
bool CallsKernelWithin(const uint8_t* edges, int64_t cell, int64_t cells, const Neighbourhood& n);

// The vertical run of marked cells through the cell at `edge`, counted up to `longest`
// + 1; `above` and `below` are the map rows on either side of the cell. A thin stem
// (i, l) marks one column only, a run of five to `longest` cells, while paper texture
// leaves no such runs and a sensor streak's run is longer than any letter.
int64_t MarkedRun(const uint8_t* edge, int64_t cols, int64_t above, int64_t below, int64_t longest);

}  // namespace orvel
