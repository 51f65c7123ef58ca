/*
 * Releases the parallel per-document arrays and deletes single documents from them by moving later
 * entries down. McdRemoveNested compares rectangles in pairs, hands each nested one to a removal
 * function and lowers the caller's count. An index means the same document in two arrays only
 * while both have had the same removals.
 */
#include "imagelib/multicrop/documents.h"

#include <algorithm>

#include "imagelib/services/allocator.h"

namespace {

template <typename T>
void Release(T*& p) {
  FreeMemory(p);
  p = nullptr;
}

template <typename T>
void RemoveEntry(T* a, int32_t k, int32_t count, int per = 1) {
  // An unset array is skipped. With k = 1, count = 3 and per = 4, elements 8 to 11 move to 4 to 7;
  // the last slot keeps its old values.
  if (a) std::copy(a + (k + 1) * per, a + count * per, a + k * per);
}

bool Within(int32_t i, int32_t j, const int32_t* lx, const int32_t* ly, const int32_t* hx, const int32_t* hy) {
  return hx[i] <= hx[j] + 1 && hy[i] <= hy[j] + 1 && lx[i] >= lx[j] - 1 && ly[i] >= ly[j] - 1;
}

}  // namespace

void McdFreeDocuments(McdDocuments* d) {
  Release(d->label_value);
  Release(d->min_x);
  Release(d->max_x);
  Release(d->min_y);
  Release(d->max_y);
  Release(d->theta);
  Release(d->slope);
  Release(d->intercept);
  Release(d->point_x);
  Release(d->point_y);
  Release(d->str_x);
  Release(d->str_y);
  Release(d->end_x);
  Release(d->end_y);
}

void McdRemoveBox(McdDocuments* d, int32_t k, int32_t count) {
  RemoveEntry(d->min_x, k, count);
  RemoveEntry(d->max_x, k, count);
  RemoveEntry(d->min_y, k, count);
  RemoveEntry(d->max_y, k, count);
}

void McdRemoveMeasured(McdDocuments* d, int32_t k, int32_t count) {
  McdRemoveBox(d, k, count);
  RemoveEntry(d->str_x, k, count);
  RemoveEntry(d->str_y, k, count);
  RemoveEntry(d->end_x, k, count);
  RemoveEntry(d->end_y, k, count);
  RemoveEntry(d->theta, k, count);
  RemoveEntry(d->point_x, k, count, 4);
  RemoveEntry(d->point_y, k, count, 4);
}

void McdRemoveLabel(McdDocuments* d, int32_t k, int32_t count) { RemoveEntry(d->label_value, k, count); }

void McdRemoveNested(McdDocuments* d, int32_t* n, const int32_t* lx, const int32_t* ly, const int32_t* hx,
                     const int32_t* hy, void (*remove)(McdDocuments*, int32_t, int32_t)) {
  for (int32_t i = 1; i < *n;) {
    bool removed = false;
    for (int32_t j = 0; j < i && !removed; ++j) {
      const int32_t gone = Within(i, j, lx, ly, hx, hy) ? i : (Within(j, i, lx, ly, hx, hy) ? j : -1);
      if (gone < 0) continue;
      // remove gets the count before the decrement. It must also shift the arrays behind lx, ly,
      // hx and hy, which the next comparison reads at the new positions.
      remove(d, gone, (*n)--);
      removed = true;
    }
    if (!removed) ++i;
  }
}
