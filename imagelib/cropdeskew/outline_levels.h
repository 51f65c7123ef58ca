// The levels a sheet's outline is traced against: the paper's (inside the rough box), the
// backing's (on the image's outermost lines, else as measured), their noise, and the
// lamp's fall-off along the line, which darkens backing and paper alike towards the line's
// ends and is taken out column by column.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/sheet_outline.h"

class OutlineLevels {
public:
    enum Kind : uint8_t { kBacking, kSheet, kDark };

    explicit OutlineLevels(const OutlineRequest& r) : r_(r), columns_("pOutlineColumns") {}
    OutlineLevels(const OutlineLevels&) = delete;
    OutlineLevels& operator=(const OutlineLevels&) = delete;

    // 1 measured; 0 when the image shows no paper level; -9 without its work buffer.
    int measure();

    int32_t paper() const { return paper_; }
    int32_t backing() const { return backing_; }  // -1: not seen
    // Whether the image's rim shows a level unlike the paper over most of it, or along one
    // side from corner to corner: the backing beyond a sheet edge inside the image.
    bool backingShown() const { return shown_; }
    // Whether the backing's level tells it from the paper: not within the paper's noise,
    // nor within what the lamp's fall-off moves either by.
    bool distinct() const { return distinct_; }
    // Column x's backing is brighter than the paper, or as bright: a shadow may lie
    // between them.
    bool brightBacking(int32_t x) const { return columns_.p[x].bright; }

    // What column x's pixel of level v shows: the backing; the sheet; or something dark
    // (beside a bright backing darker than the paper, beside a dark one far darker than
    // the backing: a shadow, or dark content). With a backing not told from the paper,
    // anything not darker than both counts as the backing.
    Kind kind(int32_t x, int32_t v) const
    {
        const Column& c = columns_.p[x];
        if (v < c.dark) return kDark;
        return v >= c.backingLow && v <= c.backingHigh ? kBacking : kSheet;
    }
    int32_t backingLevel(int32_t x) const { return columns_.p[x].backing; }
    int32_t backingNoise() const { return near_; }
    int32_t paperLevel(int32_t x) const { return (columns_.p[x].paperLow + columns_.p[x].paperHigh) / 2; }
    // Whether every column's backing lies apart from its paper (no shadow alone shows the
    // sheet there).
    bool apartEverywhere() const
    {
        for (int32_t x = 0; x < r_.luma.width; ++x)
            if (!columns_.p[x].apart) return false;
        return true;
    }
    // Whether v lies at the paper's level, within its noise.
    bool atPaper(int32_t x, int32_t v) const { return v >= columns_.p[x].paperLow && v <= columns_.p[x].paperHigh; }
    // Whether v lies clearly above the paper's level (a bright backing's shadow fading).
    bool abovePaper(int32_t x, int32_t v) const { return v > columns_.p[x].paperHigh; }

private:
    struct Column {
        int32_t backingLow, backingHigh, dark, paperLow, paperHigh;
        int32_t backing;
        bool apart;  // the backing's level tells it from the paper's
        bool bright;
    };
    int32_t rimBacking(int32_t x, int32_t paper, int32_t backing, int32_t unlike) const;
    void gainByColumn(const int32_t* local, double* gain) const;
    int32_t level(int32_t x, int32_t y) const { return r_.luma.pixels[int64_t(y) * r_.luma.step + x]; }

    const OutlineRequest& r_;
    CdcWorkBuffer<Column> columns_;
    int32_t paper_ = -1, backing_ = -1, near_ = 4;
    bool distinct_ = false, shown_ = false;
};
