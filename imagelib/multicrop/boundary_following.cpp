/*
 * Turns the closed detection image into a list of measured documents. Labelled regions get
 * bounding boxes, and those nested in others or lying dark in the border band are dropped; the
 * remaining boxes are then measured on the label image, and the measured list is merged and
 * trimmed. The parallel arrays of McdDocuments are the shared state: index i stands for the same
 * document in all of them, so a removal has to touch the arrays filled so far. That is why entries
 * leave through RemoveRegion before the measurement and through McdRemoveMeasured after it.
 */
#include "imagelib/multicrop/boundary_following.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/multicrop/detection_image.h"
#include "imagelib/multicrop/document_merge.h"
#include "imagelib/multicrop/edge_partition.h"
#include "imagelib/multicrop/mcd_log.h"
#include "imagelib/multicrop/region_labelling.h"

namespace {

// Asks for at least one element, so a count of 0 does not turn into a request for no bytes that
// could look like a failure. The old value of *holder is overwritten without being freed.
template <typename T>
bool Allocate(T** holder, int32_t count) {
  *holder = static_cast<T*>(AllocateMemory(nullptr, sizeof(T) * std::max(count, 1), kAllocZeroFill));
  return *holder != nullptr;
}

void RegionBoxes(uint8_t* label_image, int32_t w, int32_t h, const McdRegionStarts& starts,
                 int32_t count, McdDocuments* d) {
  // Maps a label value to its index in the list; values that belong to no region stay at -1. A
  // label pixel is one byte, so 256 entries cover it.
  int16_t region[256];
  std::fill(region, region + 256, -1);
  for (int32_t k = 0; k < count; ++k) region[starts.label[k]] = static_cast<int16_t>(k);
  std::vector<bool> seen(count, false);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int k = region[label_image[y * w + x]];
      // The label image is changed as well as read: a pixel whose label is not in the list becomes
      // 255, so the measurement, which gets the same image, no longer meets that label.
      if (k < 0) {
        label_image[y * w + x] = 255;
        continue;
      }
      if (!seen[k]) {
        // Start from the start pixel and take this one in too, so a boundary whose
        // pixels precede its start pixel still gets its whole box.
        seen[k] = true;
        d->min_x[k] = d->max_x[k] = starts.x[k];
        d->min_y[k] = d->max_y[k] = starts.y[k];
      }
      d->min_x[k] = std::min(d->min_x[k], x);
      d->max_x[k] = std::max(d->max_x[k], x);
      d->min_y[k] = std::min(d->min_y[k], y);
      d->max_y[k] = std::max(d->max_y[k], y);
    }
}

// Takes entry k out of the label and box arrays, which are the ones filled before the measurement.
// count is the number of entries before the removal; RemoveBorderBand passes (*n)--, which hands
// over the old value.
void RemoveRegion(McdDocuments* d, int32_t k, int32_t count) {
  McdRemoveLabel(d, k, count);
  McdRemoveBox(d, k, count);
}

// A region in the border band stays only when the reduced page shows a bright pixel on
// its middle row or column.
bool ShowsBrightPixel(const McdDocuments* d, int32_t i, const McdPage& page,
                      const uint8_t* scale, uint64_t sw, uint64_t sh) {
  // Label coordinates include the one-pixel frame and start after the margin cut, while scale
  // still has its margins. With reduce_left = 8, dx is 7, so label column 1 is column 8 of scale,
  // the first one behind the margin.
  const int32_t dx = static_cast<int32_t>(page.reduce_left) - 1;
  const int32_t dy = static_cast<int32_t>(page.reduce_top) - 1;
  const auto bright = [&](int32_t x, int32_t y) {
    const int64_t sx = x + dx, sy = y + dy;
    return sx >= 0 && sy >= 0 && static_cast<uint64_t>(sx) < sw && static_cast<uint64_t>(sy) < sh &&
           scale[sy * sw + sx] > 40;
  };
  const int32_t midY = (d->min_y[i] + d->max_y[i]) / 2, midX = (d->min_x[i] + d->max_x[i]) / 2;
  // Both loops stop before the maximum. A box one pixel wide is therefore tested on its middle
  // column alone, and a box of a single pixel is never found bright.
  for (int32_t x = d->min_x[i]; x < d->max_x[i]; ++x)
    if (bright(x, midY)) return true;
  for (int32_t y = d->min_y[i]; y < d->max_y[i]; ++y)
    if (bright(midX, y)) return true;
  return false;
}

void RemoveBorderBand(McdDocuments* d, int32_t* n, int32_t w, int32_t h, const McdPage& page,
                      const uint8_t* scale, uint64_t sw, uint64_t sh) {
  // The band is 7 mm wide, converted to pixels of the reduced page: 300 dpi with a ratio of 3
  // gives 82.68 / 3 = 27.56, cut to 27. A region counts as in the band when its whole box lies
  // beyond one of the four limits; one that reaches further in is kept untested.
  const int32_t bx = static_cast<int32_t>(page.resolution_X * 7 / 25.4 / page.ScaleRatio_X);
  const int32_t by = static_cast<int32_t>(page.resolution_Y * 7 / 25.4 / page.ScaleRatio_Y);
  const int32_t rx = w - 1 - bx, ry = h - 1 - by;
  for (int32_t i = 0; i < *n;) {
    const bool band = (d->min_x[i] < bx && d->max_x[i] < bx) || (d->min_x[i] > rx && d->max_x[i] > rx) ||
                      (d->min_y[i] < by && d->max_y[i] < by) || (d->min_y[i] > ry && d->max_y[i] > ry);
    if (band && !ShowsBrightPixel(d, i, page, scale, sw, sh)) {
      // i stays where it is, so that the entry that takes this place is tested too.
      RemoveRegion(d, i, (*n)--);
    } else {
      ++i;
    }
  }
}

// Widens box 0 to the union of the boxes and keeps it as the one entry. The label values are not
// joined.
void JoinAll(McdDocuments* d, int32_t* n) {
  for (int32_t k = 1; k < *n; ++k) {
    d->min_x[0] = std::min(d->min_x[0], d->min_x[k]);
    d->min_y[0] = std::min(d->min_y[0], d->min_y[k]);
    d->max_x[0] = std::max(d->max_x[0], d->max_x[k]);
    d->max_y[0] = std::max(d->max_y[0], d->max_y[k]);
  }
  *n = 1;
}

// Puts the corner with the smallest x + y first, truncated to whole pixels.
void SmallestCornerFirst(McdDocuments* d, int32_t i) {
  double* px = d->point_x + 4 * i;
  double* py = d->point_y + 4 * i;
  int m = 0;
  // Sums are compared without their fractions, and a tie keeps the earlier corner: 700.6, 12.9,
  // 12.2 and 900 choose the second. It trades places with corner 0, so the order around the
  // document can change, and the other three keep their fractions.
  for (int k = 1; k < 4; ++k)
    if (static_cast<int32_t>(px[k] + py[k]) < static_cast<int32_t>(px[m] + py[m])) m = k;
  std::swap(px[0], px[m]);
  std::swap(py[0], py[m]);
  px[0] = std::trunc(px[0]);
  py[0] = std::trunc(py[0]);
}

// Lines and corners take four slots per document, at 4 * i. The chain stops at the first failure,
// and the caller then releases what was already made.
bool AllocateResults(McdDocuments* d, int32_t n) {
  return Allocate(&d->theta, n) && Allocate(&d->slope, 4 * n) && Allocate(&d->intercept, 4 * n) &&
         Allocate(&d->point_x, 4 * n) && Allocate(&d->point_y, 4 * n) && Allocate(&d->str_x, n) &&
         Allocate(&d->str_y, n) && Allocate(&d->end_x, n) && Allocate(&d->end_y, n);
}

}  // namespace

int32_t MCDBoundaryFollowingAlgorithm(const uint8_t* Erosion_image, uint64_t label_width,
                                      uint64_t label_height, uint8_t* label_image,
                                      const McdPage& page, McdDocuments* docs,
                                      int32_t* area_num, uint64_t* mem_used,
                                      uint64_t* max_memory_size, uint8_t single_doc,
                                      const uint8_t* scale_image, uint64_t scale_Width,
                                      uint64_t scale_Height) {
  McdMarker("Boundary in");
  McdTrace trace(2, "\t", "MCDBFA", MCD_FILE, __LINE__);
  const int32_t w = static_cast<int32_t>(label_width), h = static_cast<int32_t>(label_height);
  // Five inches in pixels of the detection image: a 75 dpi page that was not reduced gives 375,
  // and a reduced one, at about 100 dpi, gives 500. A single document is accepted from 30.
  const int32_t minLength = single_doc == 1 ? 30 : (page.ScaleRatio_X == 1.0 ? 5 * page.resolution_X : 500);
  McdRegionStarts starts;
  const int32_t regions =
      McdLabelRegions(Erosion_image, w, h, label_image, minLength, &starts, mem_used, max_memory_size);
  *area_num = 0;
  if (regions < 0) return kMcdNoMemory;
  MDBG(2, "", "\t", "\n [%s:%d] \n (*area_num): %d\n", MCD_FILE, __LINE__, regions);
  if (regions == 0) {
    MDBG(2, "", "\t", "\n [%s:%d] \n %s \n ", MCD_FILE, __LINE__, "Didn't find out any doc!:");
    return kMcdNoDocument;
  }
  int32_t n = regions;
  McdDocuments* d = docs;
  // Sized for the regions found, before any removal. The holders are overwritten, so docs must not
  // own arrays on entry.
  if (!Allocate(&d->label_value, n) || !Allocate(&d->max_x, n) || !Allocate(&d->max_y, n) ||
      !Allocate(&d->min_x, n) || !Allocate(&d->min_y, n)) {
    McdFreeDocuments(d);
    return kMcdNoMemory;
  }
  std::copy(starts.label, starts.label + n, d->label_value);
  RegionBoxes(label_image, w, h, starts, n, d);
  McdRemoveNested(d, &n, d->min_x, d->min_y, d->max_x, d->max_y, RemoveRegion);
  MDBG(2, "", "\t", "\n [%s:%d] \n %s \n (*area_num): %d\n", MCD_FILE, __LINE__,
       "Find doc cantain to another 1 :", n);
  // The result arrays come after the nested regions are gone, so they are sized for the smaller
  // count.
  if (!AllocateResults(d, n)) {
    McdFreeDocuments(d);
    return kMcdNoMemory;
  }
  RemoveBorderBand(d, &n, w, h, page, scale_image, scale_Width, scale_Height);
  // The measurement is told which case it has: the caller's single_doc value, 0 for several
  // documents, or 2 when a page open to several has just one region left.
  uint8_t measure = single_doc;
  if (single_doc) JoinAll(d, &n);
  else if (n == 1) measure = 2;
  for (int32_t i = 0; i < n; ++i) {
    MCDDetectEdgePartition(label_image, label_width, label_height, page, d, i, measure);
    SmallestCornerFirst(d, i);
  }
  for (int32_t i = 0; i < n;) {
    // A measured rectangle whose start lies past its end is no document. It must go before the
    // merge, which works on these rectangles.
    if (d->str_x[i] > d->end_x[i] || d->str_y[i] > d->end_y[i]) McdRemoveMeasured(d, i, n--);
    else ++i;
  }
  McdMergeAndTrim(page, d, &n);
  *area_num = n;
  if (n == 0) {
    // The result arrays stay for the caller to free.
    for (int32_t** a : {&d->label_value, &d->min_x, &d->max_x, &d->min_y, &d->max_y}) {
      FreeMemory(*a);
      *a = nullptr;
    }
    MDBG(2, "", "\t", "\n [%s:%d] \n %s \n", MCD_FILE, __LINE__, "Didn't find out any doc!:");
    return kMcdNoDocument;
  }
  *mem_used -= std::min<uint64_t>(*mem_used, 4ull * n);
  if (*mem_used > *max_memory_size) *max_memory_size = *mem_used;
  trace.Out(MCD_FILE, __LINE__);
  McdMarker("Boundary out");
  return 0;
}
