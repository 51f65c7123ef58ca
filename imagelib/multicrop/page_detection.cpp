/*
 * Turns the page into a measured list of documents by working on a scaled-down gray image.
 * McdDetectDocuments makes the gray and scaled images, and MeasureDocuments trims the margins,
 * marks the background, closes the mark and follows the boundaries into c->docs. The buffers hang
 * on the shared McdCall and are released as soon as the last step reading them is done; on an
 * early return the rest stay there for the call's tails. The returned McdDetection tells the
 * caller which tail or output mode comes next.
 */
#include "imagelib/multicrop/page_detection.h"

#include <cmath>
#include <cstring>

#include "imagelib/multicrop/background_mark.h"
#include "imagelib/multicrop/boundary_following.h"
#include "imagelib/multicrop/detection_image.h"
#include "imagelib/multicrop/mcd_log.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The mean of the marked area's first and last columns and rows: all four at 251 or more
// means the document runs over every side of the scan.
bool FillsScan(const uint8_t* mark, uint64_t w, uint64_t h) {
  // Guards the divisions by w and h below.
  if (w == 0 || h == 0) return false;
  // The mark image has a border one pixel wide on each side, so the area itself lies in columns 1
  // to w and rows 1 to h of rows w + 2 long.
  const uint64_t stride = w + 2;
  uint64_t first_col = 0, last_col = 0, first_row = 0, last_row = 0;
  for (uint64_t y = 1; y <= h; ++y) {
    first_col += mark[y * stride + 1];
    last_col += mark[y * stride + w];
  }
  for (uint64_t x = 1; x <= w; ++x) {
    first_row += mark[stride + x];
    last_row += mark[h * stride + x];
  }
  const int s1 = static_cast<int>(first_col / h), s2 = static_cast<int>(last_col / h);
  const int s3 = static_cast<int>(first_row / w), s4 = static_cast<int>(last_row / w);
  MDBG(1, "", "", "\n[%s:%d] \nsum1: %d\nsum2: %d\nsum3: %d\nsum4: %d\n", MCD_FILE, __LINE__, s1, s2, s3, s4);
  // The means are cut to whole numbers, so a side averaging 250.9 counts as 250 and fails. One
  // side below the limit is enough to go on looking for documents.
  return s1 >= 251 && s2 >= 251 && s3 >= 251 && s4 >= 251;
}

void LogDocuments(const McdCall& c, int32_t result, uint64_t lw, uint64_t lh) {
  MDBG(1, "", "",
       "\n[%s:%d] \nBoundary_return_value: %d\nBoundary_parameter: OutNumber =  %d\nlabel_width =  %d\n"
       "label_height =  %d\n",
       MCD_FILE, __LINE__, result, c.found, static_cast<int>(lw), static_cast<int>(lh));
  if (c.debug == 0) return;
  const McdDocuments& d = c.docs;
  for (int32_t i = 0; i < c.found; ++i) {
    MDBG(1, "", "",
         "\n[%s:%d] \nBoundary_parameter: min_x[%d] =  %d\nBoundary_parameter: max_x[%d] =  %d\n"
         "Boundary_parameter: min_y[%d] =  %d\nBoundary_parameter: max_y[%d] =  %d\n",
         MCD_FILE, __LINE__, i, d.min_x[i], i, d.max_x[i], i, d.min_y[i], i, d.max_y[i]);
    MDBG(1, "", "",
         "\n[%s:%d] \nBoundary_parameter: str_x[%d] =  %d\nBoundary_parameter: str_y[%d] =  %d\n"
         "Boundary_parameter: end_x[%d] =  %d\nBoundary_parameter: end_y[%d] =  %d\n",
         MCD_FILE, __LINE__, i, d.str_x[i], i, d.str_y[i], i, d.end_x[i], i, d.end_y[i]);
    MDBG(1, "", "", "\n[%s:%d] \nBoundary_parameter: angle[%d] =  %f\n", MCD_FILE, __LINE__, i, d.theta[i]);
  }
}

// The reduced page less its margins (a copy when none is asked); false for memory.
bool ReducePage(McdCall* c, uint64_t sw, uint64_t sh, uint64_t* rw, uint64_t* rh) {
  const double* mm = c->margin_mm;
  const McdPage& f = c->facts;
  if (mm[0] != 0 || mm[1] != 0 || mm[2] != 0 || mm[3] != 0) {
    McdPage& p = c->facts;
    *rw = *rh = 0;
    // The resolutions passed are those of the full page while the image is the scaled one, so the
    // margins are divided by the scale ratio: with a ratio of 3, a 6 mm margin is passed as 2 mm.
    // Up and down use the Y ratio, left and right the X ratio. The reduce_ values land in facts
    // for the later measurement.
    return MCDReduceTestArea(c->scale_image, sw, sh, &c->reduce_image, rw, rh, mm[0] / f.ScaleRatio_Y,
                             mm[1] / f.ScaleRatio_Y, mm[2] / f.ScaleRatio_X, mm[3] / f.ScaleRatio_X,
                             f.resolution_X, f.resolution_Y, &p.reduce_left, &p.reduce_top, &p.reduce_right,
                             &p.reduce_bottom) != kMcdNoMemory;
  }
  *rw = sw;
  *rh = sh;
  c->reduce_image = McdAllocate(sw * sh);
  // A copy rather than a shared pointer, because reduce_image is released after marking while the
  // boundary step still needs scale_image.
  if (c->reduce_image) std::memcpy(c->reduce_image, c->scale_image, sw * sh);
  return c->reduce_image != nullptr;
}

// Two-level mark, its closing and the labels: the documents measured into c->docs.
McdDetection MeasureDocuments(McdCall* c, uint64_t sw, uint64_t sh, const char** failure) {
  uint64_t rw = 0, rh = 0;
  if (!ReducePage(c, sw, sh, &rw, &rh)) return *failure = "Memory allocate fail (Reduce_image) !", McdDetection::kNoMemory;
  MDBG(1, "", "", "\n[%s:%d] \nReduce_width: %d\nReduce_height: %d\n", MCD_FILE, __LINE__, static_cast<int>(rw),
       static_cast<int>(rh));
  // Room for the one-pixel border; the mark, dilation, erosion and label images all have this
  // size.
  const uint64_t lw = rw + 2, lh = rh + 2;
  if (!(c->mark_image = McdAllocate(lw * lh)))
    return *failure = "Memory allocate fail (Mark_background_image) ! ", McdDetection::kNoMemory;
  // Margins that leave no width or height skip the marking and count as no background, so the page
  // is handed back whole.
  const int32_t marked = rw && rh ? MCDMarkBackground(c->reduce_image, rw, rh, c->mark_image, c->facts.mark_flag)
                                  : kMcdNoBackground;
  MDBG(1, "", "", "\n[%s:%d] \nMarkBackReturn_value: %d\n", MCD_FILE, __LINE__, marked);
  if (marked != 0) return McdDetection::kNoBackground;
  MDBG(1, "", "", "\n[%s:%d] \nMarkBack_W: %d\nMarkBack_H: %d\n", MCD_FILE, __LINE__, static_cast<int>(lw),
       static_cast<int>(lh));
  McdRelease(&c->reduce_image);
  // Takes the size without the border and looks at the mark before it is closed.
  if (FillsScan(c->mark_image, rw, rh)) return McdDetection::kFillsScan;
  if (!(c->dilation_image = McdAllocate(lw * lh)))
    return *failure = "Memory allocate fail (Dilation_image) ! ", McdDetection::kNoMemory;
  // Dilation followed by erosion closes small gaps in the mark. The order matters, and the dilated
  // image can go only after the erosion has read it.
  MCDDilation(c->mark_image, lw, lh, c->dilation_image);
  if (!(c->erosion_image = McdAllocate(lw * lh)))
    return *failure = "Memory allocate fail (Erosion_image) ! ", McdDetection::kNoMemory;
  MCDErosion(c->dilation_image, lw, lh, c->erosion_image);
  McdRelease(&c->dilation_image);
  if (!(c->label_image = McdAllocate(lw * lh)))
    return *failure = "Memory allocate fail (label_image) ! ", McdDetection::kNoMemory;
  // Set when bit 0x20 is on or bit 0x80 is off: 0x80 gives 0, while 0, 0x21 and 0xA0 give 1.
  const uint8_t single_doc = (c->IsAutoCrop & 0x20) || !(c->IsAutoCrop & 0x80) ? 1 : 0;
  const int32_t result =
      MCDBoundaryFollowingAlgorithm(c->erosion_image, lw, lh, c->label_image, c->facts, &c->docs, &c->found,
                                    &c->mem_used, &c->max_memory_size, single_doc, c->scale_image, sw, sh);
  // Kept until here because the boundary step reads the scaled image as well as the closed mark.
  McdRelease(&c->scale_image);
  if (result == kMcdNoMemory) return *failure = nullptr, McdDetection::kNoMemory;
  LogDocuments(*c, result, lw, lh);
  const bool scaled = c->facts.resolution_X > 99;
  MDBG_IMG(0, c->label_image, static_cast<int32_t>(lw), static_cast<int32_t>(lh), static_cast<int32_t>(lw), 2,
           scaled ? 100 : c->facts.resolution_X, scaled ? 100 : c->facts.resolution_Y, "MCD_label_image.tif");
  McdRelease(&c->mark_image);
  McdRelease(&c->erosion_image);
  // For a colour page facts.gray_image points into this copy, so the measurement that reads it has
  // to come before this release.
  McdRelease(&c->gray_copy);
  return result == 0 && c->found > 0 ? McdDetection::kDocuments : McdDetection::kNoDocument;
}

}  // namespace

McdDetection McdDetectDocuments(McdCall* c, const char** failure) {
  McdDump(*c, c->page.pixels, c->page.width, c->page.height, "MCD_in_raw_image.tif");
  const uint64_t w = c->page.width, h = c->page.height;
  const uint8_t* gray = c->page.pixels;
  if (c->bytes == 3) {
    // Only colour pages need a copy; for a gray page `gray` stays on the caller's pixels, which
    // must not be freed.
    if (!(c->gray_copy = McdAllocate(c->image_size)))
      return *failure = "Memory allocate fail (gray_image) !", McdDetection::kNoMemory;
    MCDRGBToGray(c->page.pixels, w, h, c->gray_copy, c->nidata);
    gray = c->gray_copy;
  }
  c->facts.gray_image = gray;
  MDBG(1, "", "", "\n[%s:%d] \ngray_width =  %d\ngray_height =  %d\n", MCD_FILE, __LINE__, static_cast<int>(w),
       static_cast<int>(h));
  uint64_t sw = 0, sh = 0;
  if (MCDScaleImage(gray, w, h, c->facts.resolution_X, c->facts.resolution_Y, &c->scale_image, &sw, &sh,
                    &c->facts.ScaleRatio_X, &c->facts.ScaleRatio_Y, &c->mem_used) == kMcdNoMemory)
    return *failure = "Memory allocate fail (scale_image) !", McdDetection::kNoMemory;
  if (c->mem_used > c->max_memory_size) c->max_memory_size = c->mem_used;
  MDBG(1, "", "", "\n[%s:%d] \nscale_Width:  %d\nscale_Height: %d\nScaleRatio_X: %f\nScaleRatio_Y: %f\n", MCD_FILE,
       __LINE__, static_cast<int>(sw), static_cast<int>(sh), c->facts.ScaleRatio_X, c->facts.ScaleRatio_Y);
  // The scaled size is passed on because the margins may make the reduced image smaller than it.
  const McdDetection found = MeasureDocuments(c, sw, sh, failure);
  if (found != McdDetection::kDocuments) return found;
  if (!*c->out.angle) {
    // Sized by found, not by count, which is set below and may be smaller.
    if (!(*c->out.angle = reinterpret_cast<float*>(McdAllocate(sizeof(float) * c->found))))
      return *failure = nullptr, McdDetection::kNoMemory;
    c->out.made_angle = true;
    // Theta is in radians and the result in degrees: pi / 6 becomes 30.
    for (int32_t i = 0; i < c->found; ++i) (*c->out.angle)[i] = static_cast<float>(c->docs.theta[i] * 180 / kPi);
  }
  // IsAutoCrop 1 and 33 ask for one result however many documents were measured: with three found,
  // count is 1 and found stays 3. Other values give one entry per document.
  c->count = c->IsAutoCrop == 1 || c->IsAutoCrop == 33 ? 1 : c->found;
  return McdDetection::kDocuments;
}
