/*
 * Builds the output images for the crop and deskew modes from the documents already measured in
 * the call. Two modes make one image per document, handing McdMakeEntries a callback that makes
 * image i and reports its size; the other two make a single page image and set the count to 1.
 * Failures leave through McdFailMemory and finished calls through McdSucceed.
 */
#include "imagelib/multicrop/document_images.h"
#include "imagelib/multicrop/output_modes.h"
#include "imagelib/multicrop/orientation_query.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kImageFailed = "Memory allocate fail (*(*pOutImage+i)) !";
constexpr const char* kPageFailed = "Memory allocate fail (*(*pOutImage)) !";

// Sorted turned coordinates of the page's four corners; *shift is the first when it
// is below 0, and the values are moved so that the first is 0.
void CornerSpan(double a, double b, double* sorted, int32_t* shift) {
  sorted[0] = 0, sorted[1] = a, sorted[2] = b, sorted[3] = a + b;
  std::sort(sorted, sorted + 4);
  *shift = 0;
  if (sorted[0] < 0) {
    *shift = static_cast<int32_t>(sorted[0]);
    // Kept aside because the first pass of the loop sets sorted[0] to 0. The values move by the
    // full fraction, while *shift is cut to a whole number: -60.7 gives a shift of -60.
    const double first = sorted[0];
    for (int k = 0; k < 4; ++k) sorted[k] -= first;
  }
}

}  // namespace

int32_t McdDeskewEach(McdCall* c) {
  return McdMakeEntries(c, kMcdEntryMessages, kImageFailed,
                        [c](int32_t i, uint64_t* w, uint64_t* h) { return McdDeskewDocument(*c, i, w, h); });
}

int32_t McdCropEach(McdCall* c) {
  return McdMakeEntries(c, kMcdEntryMessages, kImageFailed,
                        [c](int32_t i, uint64_t* w, uint64_t* h) { return McdCropDocument(*c, i, w, h); });
}

int32_t McdChangeBackgroundPage(McdCall* c) {
  if (const char* failed = McdPrepareHolders(c, 1, kMcdEntryMessages)) return McdFailMemory(c, failed);
  uint8_t* page = McdNewEntry(c, 0, c->page.width, c->page.height);
  if (!page) return McdFailMemory(c, kPageFailed);
  // The background goes in first and the documents are drawn over it. The count may become 1 only
  // after the loop, which still needs the number of documents.
  McdFillBackground(page, c->image_size, c->bytes, c->nidata->OutImage.OutMode, c->back);
  const McdDocuments& d = c->docs;
  for (int32_t i = 0; i < c->count; ++i)
    MCDChangeBackground(c->page, {d.str_x[i], d.str_y[i], d.end_x[i], d.end_y[i]}, d.theta[i], page, c->bytes);
  c->count = 1;
  McdLogEntry(*c, 0, c->page.width, c->page.height);
  McdDumpEntry(*c, 0);
  return McdSucceed(c);
}

int32_t McdDeskewWholePage(McdCall* c, bool orient) {
  c->count = 1;
  if (const char* failed = McdPrepareHolders(c, 1, kMcdEntryMessages)) return McdFailMemory(c, failed);
  (*c->out.images)[0] = nullptr;
  const double t = c->docs.theta[0];
  uint64_t w, h;
  // An angle of exactly 0 needs no canvas: the page is copied and the call ends here, ahead of the
  // orientation query.
  if (t == 0.0) {
    uint8_t* copy = McdCopyPage(*c, &w, &h);
    if (!copy) return McdFailMemory(c, "Memory allocate fail (*(*pOutImage)) ! ");
    McdSetEntry(c, 0, copy, w, h);
    McdDumpEntry(*c, 0);
    return McdSucceed(c, "Success (Single doc. deskew only & angle=0) ! ", false);
  }
  const double s = std::sin(t), co = std::cos(t);
  const double xs = static_cast<double>(c->page.width), ys = static_cast<double>(c->page.height);
  double x[4], y[4];
  int32_t shift_x, shift_y;
  // The canvas has to hold the whole turned page. For 101 x 201 pixels with sine 0.6 and cosine
  // 0.8, x runs from 0 to 200 and y from -60 to 160, so y is moved to 0 to 220 with a shift of
  // -60.
  CornerSpan((ys - 1) * s, (xs - 1) * co, x, &shift_x);
  CornerSpan((ys - 1) * co, (1 - xs) * s, y, &shift_y);
  w = static_cast<uint64_t>(x[3]);
  h = static_cast<uint64_t>(y[3]);
  uint8_t* canvas = McdAllocate(w * h * c->bytes);
  if (!canvas) return McdFailMemory(c, kPageFailed);
  // The turned page leaves the canvas corners uncovered, so they must have the background colour
  // beforehand.
  McdFillBackground(canvas, w * h, c->bytes, c->nidata->OutImage.OutMode, c->back);
  MCDDeskewOnly(c->page, {0, 0, static_cast<int32_t>(x[3]), static_cast<int32_t>(y[3])}, t, canvas, c->bytes,
                shift_x, shift_y, c->nidata);
  McdLogEntry(*c, 0, w, h);
  if (orient) {
    const int64_t answer = McdAskOrientation(*c, canvas, w, h, 0, nullptr);
    // The turn may replace the canvas and change w and h, so the entry is set only afterwards,
    // from the final values.
    canvas = McdTurned(*c, canvas, McdTurnForQuarterAnswer(answer), &w, &h);
    if (!canvas) return McdFailMemory(c, "Memory allocate fail");
  }
  McdSetEntry(c, 0, canvas, w, h);
  if (!orient) McdDumpEntry(*c, 0);
  return McdSucceed(c);
}
