// Records of the stroke-based orientation path for CJK characters. A point is (x, y)
// with x the row (growing downward) and y the column, both bytes: a region is at most
// 256 x 256 pixels.
#pragma once
#include <cstdint>

constexpr int kAOStrokePoints = 200;     // points of one stroke record
constexpr int kAOStrokeCapacity = 1000;  // records of one stroke array
constexpr int kAOWordListCapacity = 200; // entries of each AOWord list

// Orientation codes of AOStroke::ori.
constexpr uint8_t kAOHorizontal = 1, kAOVertical = 2, kAORising = 4, kAOFalling = 8;

// Direction bits of end_dir0 / end_dir1: where ink continues beyond a stroke end.
constexpr uint8_t kAOEndRight = 0x01, kAOEndUp = 0x04, kAOEndLeft = 0x10, kAOEndDown = 0x40;

struct AOStroke {
    uint8_t list_x[kAOStrokePoints];
    uint8_t list_y[kAOStrokePoints];
    uint8_t max_x, max_y, min_x, min_y;
    uint8_t ori;
    uint8_t end_dir0, end_dir1;
    int32_t index;
    double slant;        // measured: d(column)/d(row); assigned: d(row)/d(column); 1000 when flat
    double bend;
    double bend_offset;
    int32_t bend_x, bend_y, bend_pos;
    uint8_t curve_class; // 1 or 2: the bulge side of a long curved diagonal; 3 straight
    int32_t weight;
    int32_t area_left[kAOStrokePoints];
    int32_t area_right[kAOStrokePoints];
    int32_t steps_dl[kAOStrokePoints];
    int32_t steps_dr[kAOStrokePoints];
    int32_t steps_axis[kAOStrokePoints];
    int32_t ink_run[kAOStrokePoints];
    int32_t wide_pos;
    int32_t num;
};

// Stroke summary of one character region.
struct AOWord {
    int32_t rise_list1[kAOWordListCapacity];
    int32_t rise_num1;
    int32_t fall_list1[kAOWordListCapacity];
    int32_t fall_num1;
    int32_t rise_list2[kAOWordListCapacity];
    int32_t rise_num2;
    int32_t fall_list2[kAOWordListCapacity];
    int32_t fall_num2;
    int32_t best_horz, best_vert, best_rise, best_fall, best_any;
    uint8_t zone_counts[3][3][4]; // row third, column third, ori 1/2/4/8
    uint8_t side_counts[4][4];    // top, bottom, left, right; ori 1/2/4/8
    int32_t ink_rows[2];
    int32_t ink_cols[2];
};

constexpr int kAOSideTop = 0, kAOSideBottom = 1, kAOSideLeft = 2, kAOSideRight = 3;

// Work buffer of stroke tracing: nine planes of rows x stride bytes, back to back.
constexpr int kAOStrokePlaneCount = 9;

// Counter slot of an orientation code (1, 2, 4, 8 -> 0..3); -1 for anything else.
inline int AOOriSlot(uint8_t ori)
{
    switch (ori) {
    case kAOHorizontal: return 0;
    case kAOVertical: return 1;
    case kAORising: return 2;
    case kAOFalling: return 3;
    default: return -1;
    }
}

// Points a stroke really holds: its count kept inside the record.
inline int32_t AOPointCount(const AOStroke& s)
{
    return s.num < 0 ? 0 : s.num > kAOStrokePoints ? kAOStrokePoints : s.num;
}

// Box of the first count points of a stroke (largest and smallest row x and column y).
struct AOPointBox {
    uint8_t max_x, max_y, min_x, min_y;
};
AOPointBox AOBoxOfPoints(const AOStroke& s, int32_t count);

// Head of the stroke module's log lines.
#define AO_STROKE_HERE "AOstroke", __LINE__, __func__

void InitialStroke(AOStroke* stroke, int v);
void InitialAOWord(AOWord* word);

// Appends an index to one of the word's lists; a full list drops it.
void AOWordAppend(int32_t* list, int32_t* count, int32_t index);
