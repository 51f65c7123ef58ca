/*
 * Fills the caller's output in four ways: each document cropped and turned, the whole page turned,
 * geometry without images, or the page handed back with an option error. The two image modes give
 * McdMakeEntries a lambda that makes one image and passes its width and height through the turn,
 * while the geometry mode prepares and fills its arrays itself.
 */
#include "imagelib/multicrop/document_images.h"
#include "imagelib/multicrop/mcd_log.h"
#include "imagelib/multicrop/output_modes.h"

int32_t McdCropAndTurn(McdCall* c, McdTurn turn) {
  return McdMakeEntries(c, kMcdEntryMessages, "Memory allocate fail", [c, turn](int32_t i, uint64_t* w, uint64_t* h) {
    return McdTurned(*c, McdCropDocument(*c, i, w, h), turn, w, h);
  });
}

// The entry index is ignored, so every entry is made from the same full page.
int32_t McdTurnWholePage(McdCall* c, McdTurn turn) {
  return McdMakeEntries(c, kMcdEntryMessages, "Memory allocate fail", [c, turn](int32_t, uint64_t* w, uint64_t* h) {
    return McdTurned(*c, McdCopyPage(*c, w, h), turn, w, h);
  });
}

int32_t McdGeometryOnly(McdCall* c) {
  McdHolders& o = c->out;
  const int32_t n = c->count;
  // The chain stops at the first array that cannot be prepared, so the message names that one and
  // the later arrays are not attempted.
  const char* failed = !McdPrepareArray(o.width, &o.made_width, n) ? "Memory allocate fail (pOutWidth) !"
                       : !McdPrepareArray(o.height, &o.made_height, n) ? "Memory allocate fail (pOutHeight) !"
                       : !McdPrepareArray(o.x_point, &o.made_x, n)     ? "Memory allocate fail (pInXpoint) !"
                       : !McdPrepareArray(o.y_point, &o.made_y, n)     ? "Memory allocate fail (pInYpoint) !"
                                                              : nullptr;
  if (failed) return McdFailMemory(c, failed);
  const McdDocuments& d = c->docs;
  // Sizes are end minus start, so 10 to 110 gives 100. Points come four to a document and the
  // first is reported: document 2 reads index 8.
  for (int32_t i = 0; i < n; ++i) {
    (*o.width)[i] = static_cast<uint64_t>(d.end_x[i] - d.str_x[i]);
    (*o.height)[i] = static_cast<uint64_t>(d.end_y[i] - d.str_y[i]);
    (*o.x_point)[i] = static_cast<int64_t>(d.point_x[4 * i]);
    (*o.y_point)[i] = static_cast<int64_t>(d.point_y[4 * i]);
  }
  MDBG(2, "", "", "\n%s\n", "MultiCropDeskew inter out");
  return McdSucceed(c);
}

int32_t McdUnservedOption(McdCall* c) {
  return McdHandBackPage(c,
                         {"Memory allocate fail (*pOutImage) ! ", "Memory allocate fail (pOutWidth) ! ",
                          "Memory allocate fail (pOutHeight) ! "},
                         "Memory allocate fail (*(*pOutImage)) ! ", "Return original image(option value error)! ", 1);
}
