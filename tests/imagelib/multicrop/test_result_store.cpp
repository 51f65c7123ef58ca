/*
 * Checks who owns the images of a multicrop result store and what is reset when it is freed, then
 * how angles are looked up by document number. Blocks come zero-filled from the library allocator
 * because the store releases them through it. The second test fills the shared library store, so
 * it frees that store before it ends.
 */
#include <gtest/gtest.h>

#include "imagelib/services/allocator.h"
#include "imagelib/multicrop/result_store.h"

namespace {

template <typename T>
T* Block(size_t n) {
  return static_cast<T*>(AllocateMemory(nullptr, sizeof(T) * n, kAllocZeroFill));
}

TEST(ResultStore, FreeingSkipsHandedOutImagesAndEmptyHolders) {
  EXPECT_EQ(0, MCDFreeImageArray(nullptr, 3));
  uint8_t** none = nullptr;
  EXPECT_EQ(0, MCDFreeImageArray(&none, 3));
  // Count 0 releases only the array (LSan would see a leak or ASan a double free).
  uint8_t** empty = Block<uint8_t*>(2);
  MCDFreeImageArray(&empty, 0);
  EXPECT_EQ(nullptr, empty);

  McdResultStore s;
  s.count = 3;
  s.images = Block<uint8_t*>(3);
  for (int i = 0; i < 3; ++i) s.images[i] = Block<uint8_t>(16);
  s.width = Block<uint64_t>(3);
  s.height = Block<uint64_t>(3);
  s.angle = Block<float>(3);
  s.angle_count = 3;
  s.position = 1;
  uint8_t* handedOut = s.images[0];
  // With the slot null, McdFreeStore has to pass over slot 0 and still release slots 1 and 2.
  s.images[0] = nullptr;  // taken by the caller
  McdFreeStore(&s);
  EXPECT_EQ(nullptr, s.images);
  EXPECT_EQ(nullptr, s.angle);
  EXPECT_EQ(0, s.count);
  EXPECT_EQ(0, s.position);
  FreeMemory(handedOut);
}

TEST(ResultStore, AnglesAreReadByDocumentWhateverThePosition) {
  McdResultStore& s = McdLibraryStore();
  s.angle = Block<float>(3);
  s.angle[0] = 1.5f, s.angle[2] = -2.25f;
  s.angle_count = 3;
  s.count = 1;  // one entry kept, three documents measured
  s.position = 1;
  float a = 0;
  EXPECT_EQ(0, MCDGetAngle(&a, 0));
  EXPECT_EQ(1.5f, a);
  EXPECT_EQ(0, MCDGetAngle(&a, 2));
  EXPECT_EQ(-2.25f, a);
  // 3 is one past the last angle and -1 lies before the first; both return 3 and leave the earlier
  // value in a.
  EXPECT_EQ(3, MCDGetAngle(&a, 3));
  EXPECT_EQ(3, MCDGetAngle(&a, -1));
  EXPECT_EQ(-2.25f, a);
  uint8_t* image = nullptr;
  uint64_t w = 0, h = 0;
  EXPECT_EQ(3, MCDGetOutputImage(&image, &w, &h, 0));  // no image array
  McdFreeStore(&s);
  EXPECT_EQ(3, MCDGetAngle(&a, 0));
}

}  // namespace
