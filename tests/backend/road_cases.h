// The dimensions of a page's road from the scanner to the front end, declared once: how
// the scanner sends (raw, or JPEG decoded by the driver or by the backend), the source and
// duplex mode, what makes the image-process thread run (a resolution the scanner does not
// scan, lineart from gray, a width off the device's boundary), the sheet's shape and a fault
// on one side. The cases are a pairwise covering of the combinations the emulated scanners
// can send.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace road {

struct Road {
    const char* name;
    bool jpeg;            // the scanner sends JPEG
    bool backendDecodes;  // a model whose driver hands the JPEG to the backend
};

struct Colour {
    const char* mode;  // the SANE mode
    int bits;
};

struct Width {
    const char* name;
    double mm;
    bool cut;  // off the device's pixel boundary: the image-process thread cuts each line back
};

constexpr int kFull = -1;  // a side as long as the area: no end mark of its own

// Lengths in 1/300 inch; pieces in lines as the scanner sends them, 0 for none.
struct Shape {
    const char* name;
    int front;
    int rear;
    int pieceLines;
};

enum class Place { kStart, kInside, kEnd };

struct Fault {
    const char* kind;  // the emulator's fault, null for none
    int side;          // 0 front, 1 rear
};

constexpr int kSimplex = -1;  // the source: ADF Front; else the duplex mode of ADF Duplex

constexpr int kSheets = 2;       // a fault hits the second
constexpr double kAreaMm = 32;   // the area's length
constexpr uint32_t kSalt = 7;

struct Case {
    const Road* road;
    int source;
    const Colour* colour;
    int dpi;
    const Width* width;
    const Shape* shape;
    const Fault* fault;
    Place place;  // of the fault, within the faulted side's data
    int sheets = kSheets;
};

extern const Road kRoads[3];

std::vector<Case> CoveringCases();

// Job shapes, each with sheets shorter than the area, so that a page padded from anything
// but the backing shows below its sheet: each road, simplex and the duplex modes that send
// the sides in step (0), interleaved (3) and in turn (6), lineart, a resolution the
// scanner does not scan, and a batch of five sheets.
struct JobShape {
    const char* name;
    Case c;
};
std::vector<JobShape> ShortSheetJobs();

// The emulator's profile of a case; with `simplexSide` 0 or 1 instead, the same sheets with
// no pieces and no fault, scanned on that side only.
std::string Profile(const Case& c);
std::string WholeSheetsProfile(const Case& c, int side);

std::string Describe(const Case& c);

// The vertical resolution the scanner scans for one asked for, and the lines of a side of
// `length` (1/300 inch, or kFull) that reach a page of `pageLines`: the lines the scanner
// sent, scaled and floored.
int ScanResolution(int dpi);
uint32_t ContentLines(int length, int dpi, uint32_t pageLines);

}  // namespace road
