/*
 * Manages the result arrays of a call and the ways it ends. The arrays are prepared first, then
 * entries are filled, and the call finishes through success, memory failure or handing back the
 * whole page. Each of these endings releases the detection buffers and sets the caller's count.
 * The made flags and the written counter record what this call added, so that a failure can undo
 * just that.
 */
#include "imagelib/multicrop/mcd_call.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/multicrop/mcd_log.h"
#include "imagelib/multicrop/result_store.h"

namespace {

// Frees an array only if its flag says this call made it; an array the caller supplied stays in
// place.
template <typename T>
void TakeBack(T** holder, bool* made) {
  if (*made) {
    FreeMemory(*holder);
    *holder = nullptr;
  }
  *made = false;
}

// Releases the images of the leading entries this call filled.
void TakeBackImages(McdHolders* h) {
  // The images go first, because their pointers are read out of the array that TakeBack may free.
  // They are released even when the array itself belongs to the caller.
  if (*h->images) {
    for (int32_t i = 0; i < h->written; ++i) McdRelease(&(*h->images)[i]);
  }
  h->written = 0;
  TakeBack(h->images, &h->made_images);
}

}  // namespace

// An empty image still requests one byte, since callers treat a null result as out of memory.
uint8_t* McdAllocate(uint64_t bytes) {
  return static_cast<uint8_t*>(AllocateMemory(nullptr, std::max<uint64_t>(bytes, 1), kAllocZeroFill));
}

void McdRelease(uint8_t** block) {
  FreeMemory(*block);
  *block = nullptr;
}

// Stops at the first array that fails and returns its message, or null when all three are ready.
// Arrays made before the failure stay flagged for McdFailMemory.
const char* McdPrepareHolders(McdCall* c, int32_t n, const McdHolderMessages& m) {
  McdHolders& h = c->out;
  return !McdPrepareArray(h.images, &h.made_images, n)   ? m.images
                       : !McdPrepareArray(h.width, &h.made_width, n)   ? m.width
                       : !McdPrepareArray(h.height, &h.made_height, n) ? m.height
                                                               : nullptr;
}

// The entry is null until its block exists, and a failed allocation does not raise written.
uint8_t* McdNewEntry(McdCall* c, int32_t i, uint64_t w, uint64_t h) {
  (*c->out.images)[i] = nullptr;
  uint8_t* image = McdAllocate(w * h * static_cast<uint64_t>(c->bytes));
  if (image) McdSetEntry(c, i, image, w, h);
  return image;
}

void McdSetEntry(McdCall* c, int32_t i, uint8_t* image, uint64_t w, uint64_t h) {
  (*c->out.images)[i] = image;
  (*c->out.width)[i] = w;
  (*c->out.height)[i] = h;
  // Clean-up releases every index below written, so entries must be filled from 0 up: setting
  // entry 2 first would expose unset entries 0 and 1.
  c->out.written = std::max(c->out.written, i + 1);
}

// Labels count from 1 here but from 0 in McdDumpEntry: entry 0 is out1.raw in the log and
// MCD_out_0.tif as a dump.
void McdLogEntry(const McdCall&, int32_t i, uint64_t w, uint64_t h) {
  char label[24];
  std::snprintf(label, sizeof label, "out%d.raw", i + 1);
  MDBG(1, "", "", "\n[%s:%d] \n%s width: %d \n%s height: %d \n", MCD_FILE, __LINE__, label,
       static_cast<int>(w), label, static_cast<int>(h));
}

void McdDump(const McdCall& c, const uint8_t* image, uint64_t w, uint64_t h, const char* name) {
  if (!image || !(GetDebugLevel() & kDebugImages)) return;
  MDBG_IMG(0, image, static_cast<int32_t>(w), static_cast<int32_t>(h),
           static_cast<int32_t>(w * c.bytes), static_cast<uint32_t>(c.bytes + 1),
           c.facts.resolution_X, c.facts.resolution_Y, name);
}

void McdDumpEntry(const McdCall& c, int32_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "MCD_out_%d.tif", i);
  McdDump(c, (*c.out.images)[i], (*c.out.width)[i], (*c.out.height)[i], name);
}

int32_t McdExit(const McdCall& c, const char* message, int32_t result) {
  if (message) MDBG(1, "", "", "\n[%s:%d]\n%s\n", MCD_FILE, __LINE__, message);
  MDBG(1, "", "", "\n<=Out %s <MultiCropDeskew>\n[%s:%d]  \n", "MultiCropDeskew", MCD_FILE, __LINE__);
  // Starting from start_ms makes the logged time 0 if the tick call leaves the value untouched.
  int64_t now = c.start_ms;
  MGetTickCount(&now);
  MDBG(kMcdLogTime, "", "", "\n[%s:%d] Time=%ld ms\n", MCD_FILE, __LINE__, static_cast<long>(now - c.start_ms));
  return result;
}

void McdReleaseDetection(McdCall* c) {
  for (uint8_t** b : {&c->gray_copy, &c->scale_image, &c->reduce_image, &c->mark_image, &c->dilation_image,
                      &c->erosion_image, &c->label_image})
    McdRelease(b);
  McdFreeDocuments(&c->docs);
}

// Returns 2 in both cases; a null message also skips the closing log lines of McdExit.
int32_t McdFailMemory(McdCall* c, const char* message) {
  McdHolders& h = c->out;
  TakeBackImages(&h);
  TakeBack(h.width, &h.made_width);
  TakeBack(h.height, &h.made_height);
  TakeBack(h.angle, &h.made_angle);
  TakeBack(h.x_point, &h.made_x);
  TakeBack(h.y_point, &h.made_y);
  *h.count = 0;
  McdReleaseDetection(c);
  return message ? McdExit(*c, message, 2) : 2;
}

int32_t McdSucceed(McdCall* c, const char* message, bool full_tail) {
  if (full_tail)
    MDBG(1, "", "", "\n[%s:%d] \nmax_memory_size: %d bytes\n", MCD_FILE, __LINE__,
         static_cast<int>(c->max_memory_size));
  McdReleaseDetection(c);
  *c->out.count = c->count;
  return McdExit(*c, message, 0);
}

// Returns the whole page as the single result, with the caller's result code unless memory runs
// out.
int32_t McdHandBackPage(McdCall* c, const McdHolderMessages& m, const char* copy_failed, const char* message,
                        int32_t result) {
  c->count = 1;
  if (const char* failed = McdPrepareHolders(c, 1, m)) return McdFailMemory(c, failed);
  McdHolders& h = c->out;
  // Detection alone delivers no pixels: the image is null and the position and angle are zero.
  if (c->OnlyDetect()) {
    (*h.images)[0] = nullptr;
    (*h.width)[0] = c->page.width;
    (*h.height)[0] = c->page.height;
    if (!McdPrepareArray(h.x_point, &h.made_x, 1) || !McdPrepareArray(h.y_point, &h.made_y, 1) ||
        !McdPrepareArray(h.angle, &h.made_angle, 1))
      return McdFailMemory(c, nullptr);
    (*h.x_point)[0] = (*h.y_point)[0] = 0;
    (*h.angle)[0] = 0.0f;
  } else {
    uint8_t* copy = McdNewEntry(c, 0, c->page.width, c->page.height);
    if (!copy) return McdFailMemory(c, copy_failed);
    // The block was sized from width * height, so image_size must not exceed that product.
    std::memcpy(copy, c->page.pixels, c->image_size * c->bytes);
    McdDumpEntry(*c, 0);
  }
  McdReleaseDetection(c);
  *h.count = 1;
  return McdExit(*c, message, result);
}
