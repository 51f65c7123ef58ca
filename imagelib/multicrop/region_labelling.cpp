/*
 * Finds document regions in a mask whose document pixels are 255 and labels their outlines in a
 * second image. The page is scanned row by row, and a document pixel with a 0 pixel on its left
 * and no label yet starts a trace. The trace writes its label as it goes and notes in a shared
 * buffer which pixels it changed, so that a rejected outline can be taken back. The buffer is
 * zeroed again before the next trace.
 */
#include "imagelib/multicrop/region_labelling.h"

#include <cstring>

#include "imagelib/services/allocator.h"

namespace {

// Clockwise on the screen (y down), from east.
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kWest = 4;

struct Tracer {
  const uint8_t* erosion;
  uint8_t* labels;
  int32_t w, h;
  int32_t* slots;  // pixel index + 1 of each pixel the trace labelled, 0 otherwise
  int32_t cap;

  bool Document(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < w && y < h && erosion[y * w + x] == 255;
  }

  // Follows the boundary from (x, y); returns the step count and whether it came back.
  int32_t Follow(int32_t x, int32_t y, uint8_t label, bool* closed) {
    labels[y * w + x] = label;
    slots[0] = y * w + x + 1;
    int32_t cx = x, cy = y, from = kWest;  // direction of the previous pixel
    int32_t s = 0;
    *closed = false;
    // At most cap steps keep s inside slots, which has 10 entries more: a 100 by 50 page gives
    // 1800 steps and 1810 entries.
    while (s < cap) {
      ++s;
      // from points at a pixel already found not to be document, so the turn begins just outside
      // the region.
      for (int t = 0; t < 8; ++t) {
        const int k = (from + t) & 7;
        const int32_t nx = cx + kDx[k], ny = cy + kDy[k];
        if (!Document(nx, ny)) continue;
        uint8_t& v = labels[ny * w + nx];
        // Pixels that already carry a label keep it and leave their slot 0, so Undo does not wipe
        // what another trace wrote.
        if (v == 255) {
          v = label;
          slots[s] = ny * w + nx + 1;
        }
        // The new previous pixel is the neighbour before n, seen from n.
        const int pk = (k + 7) & 7;
        const int32_t px = cx + kDx[pk], py = cy + kDy[pk];
        cx = nx;
        cy = ny;
        from = DirectionOf(px - cx, py - cy);
        break;
      }
      // A lone pixel finds no neighbour, stays put and counts as closed after one step.
      if (cx == x && cy == y) {
        *closed = true;
        break;
      }
    }
    return s;
  }

  static int DirectionOf(int dx, int dy) {
    for (int k = 0; k < 8; ++k)
      if (kDx[k] == dx && kDy[k] == dy) return k;
    return kWest;
  }

  void Undo(int32_t steps) {
    for (int32_t s = 0; s <= steps; ++s)
      if (slots[s]) labels[slots[s] - 1] = 255;
  }
};

}  // namespace

int32_t McdLabelRegions(const uint8_t* erosion, int32_t width, int32_t height,
                        uint8_t* label_image, int32_t min_length, McdRegionStarts* starts,
                        uint64_t* mem_used, uint64_t* max_memory_size) {
  const int64_t slotCount = (static_cast<int64_t>(width) + height) * 12 + 10;
  const uint64_t bytes = static_cast<uint64_t>(slotCount) * sizeof(int32_t);
  auto* slots = static_cast<int32_t*>(AllocateMemory(nullptr, bytes, kAllocZeroFill));
  if (slots == nullptr) return -1;
  *mem_used += bytes;
  if (*mem_used > *max_memory_size) *max_memory_size = *mem_used;
  std::memset(label_image, 255, static_cast<size_t>(width) * height);
  Tracer tracer{erosion, label_image, width, height, slots,
                static_cast<int32_t>((static_cast<int64_t>(width) + height) * 12)};
  int32_t count = 0;
  uint8_t label = 1;
  for (int32_t y = 0; y < height && width > 4; ++y)
    for (int32_t x = 1; x <= width - 4; ++x) {
      const int32_t i = y * width + x;
      if (erosion[i] != 255 || erosion[i - 1] != 0 || label_image[i] != 255 ||
          count >= kMcdMaxRegions)
        continue;
      bool closed = false;
      const int32_t steps = tracer.Follow(x, y, label, &closed);
      if (closed && steps > min_length && steps != tracer.cap) {
        starts->x[count] = x;
        starts->y[count] = y;
        starts->label[count++] = label++;
      } else {
        tracer.Undo(steps);
      }
      // Entries 0 to steps may be set; a stale one would let a later Undo clear an accepted label.
      std::memset(slots, 0, (static_cast<size_t>(steps) + 1) * sizeof(int32_t));
    }
  FreeMemory(slots);
  return count;
}
