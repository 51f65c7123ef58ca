/*
 * Measures one document by passing a single McdEdgeState through a fixed chain: the edge points of
 * its box, the skew decision, the edge lines, the corners and the final rectangle. The state
 * carries results from step to step, so the order matters. A box outside the label image or a
 * missing point ends the chain early with marker values.
 */
#include "imagelib/multicrop/edge_partition.h"

#include <algorithm>

#include "imagelib/multicrop/edge_state.h"
#include "imagelib/multicrop/mcd_log.h"
#include "imagelib/multicrop/side_settling.h"

int32_t MCDDetectEdgePartition(const uint8_t* label_image, uint64_t label_width,
                               uint64_t label_height, const McdPage& page, McdDocuments* docs,
                               int32_t serial_num, uint8_t single_doc) {
  McdTrace trace(3, "\t\t", "MCDDetect", MCD_FILE, __LINE__);
  MDBG(3, "", "\t\t", "\n  [%s:%d]  \n  (serial_num) : %d\n", MCD_FILE, __LINE__, serial_num);
  McdMarker("DetectEdge in");
  const int32_t i = serial_num;
  McdEdgeState s;
  s.L = docs->min_x[i];
  s.R = docs->max_x[i];
  s.T = docs->min_y[i];
  s.B = docs->max_y[i];
  const int32_t W = static_cast<int32_t>(label_width), H = static_cast<int32_t>(label_height);
  // A box outside the label image has no pixels to search.
  const bool inside = s.L >= 0 && s.T >= 0 && s.R < W && s.B < H && s.L <= s.R && s.T <= s.B;
  const char* failure = "Didn't find out pt_x[0] point!";
  if (!inside || !McdEdgePoints(label_image, W, H, page, docs->label_value[i], single_doc, &s, &failure)) {
    MDBG(3, "", "\t\t", "\n  [%s:%d]  \n  %s\n", MCD_FILE, __LINE__, failure);
    docs->str_x[i] = docs->str_y[i] = kMcdFailedStart;
    docs->end_x[i] = docs->end_y[i] = kMcdFailedEnd;
    trace.Out(MCD_FILE, __LINE__);
    return -1;
  }
  // McdPlaceEdges overwrites the intercepts, and its border check compares the new ones with these
  // fitted values, so the copy has to come first.
  std::copy(s.intercept, s.intercept + 4, s.saved_intercept);
  McdDecideSkew(&s);
  McdPlaceEdges(page, docs, i, &s);
  McdCornersAndBounds(page, docs, i, &s);
  McdRefineRectangle(page, W, H, docs, i, single_doc, s);
  McdSettleSides(page, docs, i);
  trace.Out(MCD_FILE, __LINE__);
  McdMarker("DetectEdge out");
  return 0;
}
