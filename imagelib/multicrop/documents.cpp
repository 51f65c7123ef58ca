#include "imagelib/multicrop/documents.h"

#include "imagelib/interface/services/allocator.h"

namespace {

template <typename T>
void Release(T*& p) {
  FreeMemory(p);
  p = nullptr;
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
