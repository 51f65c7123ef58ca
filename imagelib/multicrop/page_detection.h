// The detection stage of MultiCropDeskew: from the page to the measured list of documents.
#pragma once
#include <cstdint>

#include "imagelib/multicrop/mcd_call.h"

enum class McdDetection {
  kDocuments,     // c->found documents measured, angles in the holder, c->count set
  kNoBackground,  // no black background (also: margins that leave nothing)
  kFillsScan,     // the document covers the whole scan
  kNoDocument,
  kNoMemory,  // c->failure names the allocation (nullptr: none to log)
};

McdDetection McdDetectDocuments(McdCall* c, const char** failure);
