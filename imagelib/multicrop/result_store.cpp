/*
 * Holds crop results until they are fetched or freed. The free functions take the address of a
 * pointer, release what it points to and set it to null, and McdFreeStore runs them over a whole
 * store. The getters look up one entry of the library's store by index and answer 3 when it has
 * none.
 */
#include "imagelib/multicrop/result_store.h"

#include <initializer_list>

#include "imagelib/services/allocator.h"
#include "imagelib/services/call_scope.h"
#include "imagelib/services/logger.h"

namespace {

constexpr int32_t kMcdBadIndex = 3;

// Null is written back so that a second call meets no stale pointer; a pointer that is already
// null still goes to FreeMemory.
template <typename T>
int32_t Release(T** holder) {
  if (holder) {
    FreeMemory(*holder);
    *holder = nullptr;
  }
  return 0;
}

}  // namespace

McdResultStore& McdLibraryStore() {
  static McdResultStore store;
  return store;
}

int32_t MCDFreeImageArray(uint8_t*** images, int32_t count) {
  if (!images || !*images) return 0;
  for (int32_t i = 0; i < count; ++i) Release(&(*images)[i]);
  return Release(images);
}

int32_t MCDFreeSizeArray(uint64_t** sizes) { return Release(sizes); }
int32_t MCDFreeAngleArray(float** angles) { return Release(angles); }
int32_t MCDFreePointArray(int64_t** points) { return Release(points); }

void McdFreeStore(McdResultStore* s) {
  // Needs count to reach the images, so count is zeroed only at the end.
  MCDFreeImageArray(&s->images, s->count);
  MCDFreeSizeArray(&s->width);
  MCDFreeSizeArray(&s->height);
  MCDFreeAngleArray(&s->angle);
  MCDFreePointArray(&s->x_point);
  MCDFreePointArray(&s->y_point);
  s->count = s->position = s->angle_count = 0;
}

void McdKeepStore(const McdResultStore& s) {
  for (int32_t i = 0; s.images && i < s.count; ++i) KeepAcrossCalls(s.images[i]);
  for (const void* array : {static_cast<const void*>(s.images), static_cast<const void*>(s.width),
                            static_cast<const void*>(s.height), static_cast<const void*>(s.angle),
                            static_cast<const void*>(s.x_point), static_cast<const void*>(s.y_point)})
    KeepAcrossCalls(array);
}

int32_t MCDGetAngle(float* angle, int32_t index) {
  const McdResultStore& s = McdLibraryStore();
  // angle_count may exceed count: with five documents found and two entries kept, index 4 has an
  // angle here but no image in MCDGetOutputImage.
  if (!angle || !s.angle || index < 0 || index >= s.angle_count) return kMcdBadIndex;
  *angle = s.angle[index];
  return 0;
}

int32_t MCDGetOutputImage(uint8_t** image, uint64_t* width, uint64_t* height, int32_t index) {
  MDBG(1, "", "\t", "\n=>In %s <MCDGetOutputImage> \n[%s:%d]  \n", "MCDGetOutputImage", VeltroSourceName(__FILE__),
       __LINE__);
  const McdResultStore& s = McdLibraryStore();
  // A slot whose image was taken still counts as an entry and yields a null image with 0.
  if (!image || !width || !height || !s.images || index < 0 || index >= s.count) return kMcdBadIndex;
  *image = s.images[index];
  *width = s.width[index];
  *height = s.height[index];
  MDBG(1, "", "\t", "\n<=Out %s <MCDGetOutputImage> \n[%s:%d]  \n", "MCDGetOutputImage", VeltroSourceName(__FILE__),
       __LINE__);
  return 0;
}
