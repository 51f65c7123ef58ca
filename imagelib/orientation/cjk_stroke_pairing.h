// Pairs of strokes that mark a character's shape, recorded as join codes: a curved
// rising stroke hanging on a vertical one, and a falling stroke whose end meets a stroke
// running down to the left. Nothing in the orientation vote reads the codes yet.
#pragma once
#include <cstdint>

#include "imagelib/orientation/cjk_stroke_records.h"

// Direction bits of AOJoinCode::dirs.
constexpr uint8_t kJoinRight = 0x01, kJoinUpRight = 0x02, kJoinUp = 0x04, kJoinUpLeft = 0x08,
                  kJoinLeft = 0x10, kJoinDownLeft = 0x20, kJoinDown = 0x40, kJoinDownRight = 0x80;
constexpr uint8_t kJoinNoStroke = 255; // stored_ori of a code with no stroke kept

struct AOJoinCode {
    uint8_t dirs;
    uint8_t stored_ori;
    uint8_t row, col;
    uint8_t kind;  // 1 rising on vertical, 0 falling
    int32_t score; // 30, 40 or 50 from OnlyStrokeIntegrate
    uint8_t box_max_x, box_max_y, box_min_x, box_min_y;
};

struct AOTemplateEntry {
    char kind;
    int32_t weight;
};

// Partner of stroke s among the n strokes: 0 none, 1 a vertical partner, 3 a falling
// partner on the right, 5 (s falling) a stroke running down-left whose end touches s's.
int FindClassType(const AOStroke* s, const AOStroke* strokes, int32_t n, const AOStroke** partner);

// 1 when the line of a rising stroke, through its middle point, enters the width x
// height character box through both its top and its left edge.
int TakePStrokeCheck(const AOStroke* s, int32_t width, int32_t height);

// Adds the direction bits of a stroke (box and ori) seen from (row, col). A code with
// no bits yet first takes those of the stroke it keeps (its box and stored_ori).
void AssignCodeOri(int32_t row, int32_t col, uint8_t maxX, uint8_t maxY, uint8_t minX, uint8_t minY,
                   AOJoinCode* code, uint8_t ori);

// Fill codes[0..capacity) from the strokes and report how many were made in *codeCount;
// *count is left as it came. StrokeIntegrate also dumps the gray image as a debug view.
void StrokeIntegrate(const uint8_t* gray, const AOStroke* strokes, int32_t* count, AOJoinCode* codes,
                     int32_t capacity, int32_t* codeCount, int32_t width, int32_t height);
void OnlyStrokeIntegrate(const AOStroke* strokes, int32_t* count, AOJoinCode* codes, int32_t capacity,
                         int32_t* codeCount, int32_t width, int32_t height);

// The weight of the first "b" entry among the first count goes to votes[slot]: 1, else 0.
int CrossTemplate(const AOTemplateEntry* entries, int32_t count, int32_t slot, int32_t* votes);

// 1 when the boxes of the two strokes share a pixel (bounds inclusive).
int CheckOverlap(const AOStroke* a, const AOStroke* b);

// 1 when the squared cosine between (x2 - x1, y2 - y1) and (x4 - x3, y4 - y3) reaches
// the threshold; 0 for a zero-length vector.
int FirstCheckConnectOri(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                         double threshold, int32_t x4, int32_t y4);
