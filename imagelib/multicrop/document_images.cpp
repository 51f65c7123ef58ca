/*
 * Makes the pixel blocks for the results. The document makers size a block from a rectangle of
 * document i, allocate it at c.bytes a pixel and fill it only when the allocation succeeded. The
 * entry loop then runs a maker per document and passes each block with its size to McdSetEntry,
 * stopping at the first null.
 */
#include "imagelib/multicrop/document_images.h"

#include <cstring>

#include "imagelib/services/allocator.h"

namespace {

// A side of a rectangle; an empty or inverted one is 0, never a huge unsigned size.
uint64_t Extent(int32_t lo, int32_t hi) { return hi > lo ? static_cast<uint64_t>(int64_t{hi} - lo) : 0; }

}  // namespace

uint8_t* McdDeskewDocument(const McdCall& c, int32_t i, uint64_t* w, uint64_t* h) {
  const McdDocuments& d = c.docs;
  const McdRect r{d.str_x[i], d.str_y[i], d.end_x[i], d.end_y[i]};
  *w = Extent(r.x0, r.x1);
  *h = Extent(r.y0, r.y1);
  uint8_t* image = McdAllocate(*w * *h * c.bytes);
  if (image) MCDDeskew(c.page, r, d.theta[i], image, c.bytes, c.back, c.nidata);
  return image;
}

uint8_t* McdCropDocument(const McdCall& c, int32_t i, uint64_t* w, uint64_t* h) {
  const McdDocuments& d = c.docs;
  // max_x and max_y are the last pixels inside the box, so adding 1 gives the open end: 10 to 19
  // is 10 wide.
  const McdRect r{d.min_x[i], d.min_y[i], d.max_x[i] + 1, d.max_y[i] + 1};
  *w = Extent(r.x0, r.x1);
  *h = Extent(r.y0, r.y1);
  uint8_t* image = McdAllocate(*w * *h * c.bytes);
  if (image) MCDCropOnly(c.page, r, image, c.bytes);
  return image;
}

uint8_t* McdCopyPage(const McdCall& c, uint64_t* w, uint64_t* h) {
  *w = c.page.width;
  *h = c.page.height;
  uint8_t* image = McdAllocate(c.image_size * c.bytes);
  if (image) std::memcpy(image, c.page.pixels, c.image_size * c.bytes);
  return image;
}

uint8_t* McdTurned(const McdCall& c, uint8_t* image, McdTurn turn, uint64_t* w, uint64_t* h) {
  if (!image || turn == McdTurn::kNone) return image;
  uint64_t tw, th;
  McdTurnedSize(turn, *w, *h, &tw, &th);
  uint8_t* turned = McdAllocate(tw * th * c.bytes);
  if (turned) McdTurnImage(turn, image, *w, *h, c.bytes, turned);
  // The source is released whether or not the new block was obtained, so a caller may go on only
  // with the returned pointer.
  McdRelease(&image);
  *w = tw;
  *h = th;
  return turned;
}

int32_t McdMakeEntries(McdCall* c, const McdHolderMessages& m, const char* image_failed, const McdMakeEntry& make) {
  if (const char* failed = McdPrepareHolders(c, c->count, m)) return McdFailMemory(c, failed);
  for (int32_t i = 0; i < c->count; ++i) {
    (*c->out.images)[i] = nullptr;
    uint64_t w = 0, h = 0;
    uint8_t* image = make(i, &w, &h);
    // Slot i is still null here, and the entries before it are already stored.
    if (!image) return McdFailMemory(c, image_failed);
    McdSetEntry(c, i, image, w, h);
    McdLogEntry(*c, i, w, h);
    McdDumpEntry(*c, i);
  }
  return McdSucceed(c);
}
