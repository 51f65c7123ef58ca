// The multi-crop result store: one output image per entry with its size, the documents'
// angles and, for the geometry-only mode, their first corners. Arrays and images come
// from the library's allocator; an image handed out is taken and its slot cleared, so
// freeing the store never frees it.
#pragma once
#include <cstdint>

struct McdResultStore {
  uint8_t** images = nullptr;
  uint64_t* width = nullptr;
  uint64_t* height = nullptr;
  int32_t count = 0;     // valid entries
  int32_t position = 0;  // next entry to hand out
  float* angle = nullptr;
  int32_t angle_count = 0;  // one per document found, also when fewer entries are kept
  int64_t* x_point = nullptr;
  int64_t* y_point = nullptr;
};

// The library's store, used by the whole-page crop exports (callers serialise).
McdResultStore& McdLibraryStore();

// Release and clear: the image array releases entries 0 .. count - 1 (cleared ones are
// skipped) and then itself. Null holders are left alone. All return 0.
int32_t MCDFreeImageArray(uint8_t*** images, int32_t count);
int32_t MCDFreeSizeArray(uint64_t** sizes);
int32_t MCDFreeAngleArray(float** angles);
int32_t MCDFreePointArray(int64_t** points);

// Frees every array and image of the store and empties it (count and position 0).
void McdFreeStore(McdResultStore* store);

// The store's arrays and images wait for later calls: kept by the export call that
// filled them, whatever it answers.
void McdKeepStore(const McdResultStore& store);

// The library store's angle of document `index` into *angle: 0, or 3 (nothing written)
// for an index without an angle.
int32_t MCDGetAngle(float* angle, int32_t index);

// Entry `index` of the library's store without taking it: 0, or 3 (outputs untouched)
// for an index outside the entries.
int32_t MCDGetOutputImage(uint8_t** image, uint64_t* width, uint64_t* height, int32_t index);
