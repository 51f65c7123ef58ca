// Values shared by the stages of one document's measurement.
#pragma once
#include <cstdint>

#include "imagelib/multicrop/documents.h"

// How the skew decision ended.
enum class McdSkew {
  kMean,          // weighted mean of agreeing edges
  kSingle,        // one edge's angle
  kAxisParallel,  // not skewed, lines become the axis-parallel bounds
  kKeptLines,     // not skewed, fitted lines stay
};

struct McdEdgeState {
  // The document's box in label-image pixels as received.
  int32_t L = 0, R = 0, T = 0, B = 0;
  // Extreme points: label-image pixels, then page pixels after the mapping.
  int32_t pt_x[4] = {}, pt_y[4] = {}, pt2_x[4] = {}, pt2_y[4] = {};
  double slope[4] = {}, intercept[4] = {}, error[4] = {}, theta[4] = {}, multi[4] = {};
  double saved_intercept[4] = {};
  double angle = 0;
  int32_t flag_theta_is_right[4] = {};
  McdSkew outcome = McdSkew::kAxisParallel;
  bool flag_skewed = false;
};

// One millimetre in page pixels along an axis.
inline int32_t McdMillimetre(uint16_t resolution) {
  return static_cast<int32_t>(resolution * 0.03937007874015748);
}

// Stages, in the order they run.
// Finds and fits the edges; false (with the point's message) when a point is missing.
bool McdEdgePoints(const uint8_t* label_image, int32_t W, int32_t H, const McdPage& page,
                   int32_t label, uint8_t single_doc, McdEdgeState* s, const char** failure);
void McdDecideSkew(McdEdgeState* s);
void McdPlaceEdges(const McdPage& page, McdDocuments* docs, int32_t i, McdEdgeState* s);
void McdCornersAndBounds(const McdPage& page, McdDocuments* docs, int32_t i, McdEdgeState* s);
void McdRefineRectangle(const McdPage& page, int32_t label_width, int32_t label_height,
                        McdDocuments* docs, int32_t i, uint8_t single_doc, const McdEdgeState& s);
