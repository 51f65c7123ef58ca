// Run-based connected-component labelling with a union-find over the records.
#include "imagelib/utilkit/kit_labelling.h"

#include <algorithm>
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

constexpr int32_t kRecordGrowth = 2048;
constexpr uint32_t kNone = UINT32_MAX;

// The records of one kind of pixel. Labels are compared unsigned: background labels
// start at 0x50000000 and may pass the signed range on a large image.
struct Kind {
    ikComponent*& records;
    int32_t& count;
    int32_t& capacity;
    uint32_t base;  // label of record 0

    uint32_t Label(uint32_t index) const { return base + index; }
    uint32_t Index(uint32_t label) const { return label - base; }
    uint32_t ParentOf(uint32_t index) const { return uint32_t(records[index].label); }
    bool Owns(uint32_t label) const
    {
        return base == 1 ? label >= 1 && label < kIkFirstBackgroundLabel
                         : label >= uint32_t(kIkFirstBackgroundLabel);
    }
    uint32_t RootIndex(uint32_t index) const
    {
        while (ParentOf(index) != Label(index)) index = Index(ParentOf(index));
        return index;
    }
};

void SetLabels(int32_t* map, int s, int e, uint32_t label)
{
    std::fill(map + s, map + e + 1, int32_t(label));
}

int AppendRecord(Kind& k, int32_t* mapRow, int s, int e, int y)
{
    if (k.count >= k.capacity) {
        const int64_t capacity = int64_t(k.capacity) + kRecordGrowth;
        auto* grown = static_cast<ikComponent*>(
            AllocateMemory(nullptr, uint64_t(capacity) * sizeof(ikComponent), kAllocZeroFill));
        if (!grown) return kKitLowMemory;
        if (k.count > 0) std::memcpy(grown, k.records, size_t(k.count) * sizeof(ikComponent));
        FreeMemory(k.records);
        k.records = grown;
        k.capacity = int32_t(capacity);
    }
    const uint32_t label = k.Label(uint32_t(k.count));
    k.records[k.count++] = {int32_t(label), s, y, e - s + 1, 1, e - s + 1};
    SetLabels(mapRow, s, e, label);
    return 0;
}

// The run s..e of row y joins the components of its kind that touch it in the row
// above (eight-connected), or starts a new one.
int TakeRun(Kind& k, const int32_t* above, int32_t* mapRow, int width, int s, int e, int y)
{
    const int from = std::max(s - 1, 0), to = std::min(e + 1, width - 1);
    // Visits each label of this kind in the window, skipping a repeat of the entry before.
    auto forEachLabel = [&](auto visit) {
        if (!above) return;
        uint32_t last = 0;
        for (int x = from; x <= to; ++x) {
            const uint32_t v = uint32_t(above[x]);
            if (v == last) continue;
            last = v;
            if (k.Owns(v)) visit(v);
        }
    };
    uint32_t n = kNone;
    forEachLabel([&](uint32_t v) { n = std::min(n, k.RootIndex(k.Index(v))); });
    if (n == kNone) return AppendRecord(k, mapRow, s, e, y);

    const uint32_t rootLabel = k.Label(n);
    forEachLabel([&](uint32_t v) {
        // Everything on the way up, the chain's old root included, now points at n.
        for (uint32_t i = k.Index(v); i != n;) {
            const uint32_t parent = k.ParentOf(i);
            k.records[i].label = int32_t(rootLabel);
            if (parent == k.Label(i)) break;
            i = k.Index(parent);
        }
    });
    ikComponent& r = k.records[n];
    const int right = std::max(r.left + r.width - 1, e);
    r.left = std::min(r.left, s);
    r.width = right - r.left + 1;
    r.height = y - r.top + 1;
    r.pixelCount += e - s + 1;
    SetLabels(mapRow, s, e, rootLabel);
    return 0;
}

// Folds every joined record into its root, relabelling its pixels, and keeps the roots
// in the order they were made.
void MergeIntoRoots(Kind& k, int32_t* map, int width)
{
    for (int32_t i = k.count - 1; i >= 0; --i) {
        if (k.ParentOf(uint32_t(i)) == k.Label(uint32_t(i))) continue;
        const ikComponent& c = k.records[i];
        ikComponent& root = k.records[k.RootIndex(uint32_t(i))];
        const int right = std::max(root.left + root.width, c.left + c.width) - 1;
        const int bottom = std::max(root.top + root.height, c.top + c.height) - 1;
        root.left = std::min(root.left, c.left);
        root.top = std::min(root.top, c.top);
        root.width = right - root.left + 1;
        root.height = bottom - root.top + 1;
        root.pixelCount += c.pixelCount;
        const int32_t own = int32_t(k.Label(uint32_t(i)));
        for (int y = c.top; y < c.top + c.height; ++y)
            for (int32_t *p = map + int64_t(y) * width + c.left, *end = p + c.width; p < end; ++p)
                if (*p == own) *p = root.label;
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < k.count; ++i)
        if (k.ParentOf(uint32_t(i)) == k.Label(uint32_t(i))) k.records[kept++] = k.records[i];
    k.count = kept;
}

}  // namespace

int ikLabelComponents(const uint8_t* image, int width, int height, int flags, uint8_t mask,
                      ikLabelContext* context)
{
    if (!image || !context || width < 1 || height < 1) return kKitBadMode;
    ikLabelContext& c = *context;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (!c.labelMap || int64_t(c.mapWidth) * c.mapHeight < int64_t(pixels)) {
        FreeMemory(c.labelMap);
        c.labelMap = nullptr;
        if (pixels > kAllocMaxSize / sizeof(int32_t)) return kKitLowMemory;
        c.labelMap = static_cast<int32_t*>(
            AllocateMemory(nullptr, pixels * sizeof(int32_t), kAllocZeroFill));
        if (!c.labelMap) return kKitLowMemory;
        c.mapWidth = width;
        c.mapHeight = height;
    } else {
        // Labels of an earlier image would pass for neighbours of the kind not labelled.
        std::memset(c.labelMap, 0, pixels * sizeof(int32_t));
    }
    c.foregroundCount = c.backgroundCount = 0;
    Kind fore{c.foreground, c.foregroundCount, c.foregroundCapacity, 1};
    Kind back{c.background, c.backgroundCount, c.backgroundCapacity,
              uint32_t(kIkFirstBackgroundLabel)};
    const bool doFore = flags & kIkLabelForeground, doBack = flags & kIkLabelBackground;

    for (int y = 0; y < height; ++y) {
        const uint8_t* row = image + int64_t(y) * width;
        int32_t* mapRow = c.labelMap + int64_t(y) * width;
        const int32_t* above = y ? mapRow - width : nullptr;
        for (int x = 0; x < width;) {
            const bool set = row[x] & mask;
            const int s = x;
            while (x < width && bool(row[x] & mask) == set) ++x;
            if (set ? !doFore : !doBack) continue;
            if (TakeRun(set ? fore : back, above, mapRow, width, s, x - 1, y)) return kKitLowMemory;
        }
    }
    MergeIntoRoots(fore, c.labelMap, width);
    MergeIntoRoots(back, c.labelMap, width);
    return 0;
}

long ikFreeLabelContext(ikLabelContext* context)
{
    FreeMemory(context->foreground);
    FreeMemory(context->background);
    FreeMemory(context->labelMap);
    std::memset(context, 0, sizeof *context);
    return 0;
}
