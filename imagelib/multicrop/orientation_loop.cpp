#include "imagelib/multicrop/document_images.h"
#include "imagelib/multicrop/orientation_query.h"
#include "imagelib/multicrop/output_modes.h"

namespace {

// The hook reads the text on the document's crop; its answer is then corrected by the
// skew that the deskew takes out, and the deskewed document turned by the sum.
uint8_t* OrientedDocument(const McdCall& c, int32_t i, uint64_t* w, uint64_t* h) {
  uint8_t* crop = McdCropDocument(c, i, w, h);
  if (!crop) return nullptr;
  McdLogEntry(c, i, *w, *h);
  const int64_t answer = McdAskOrientation(c, crop, *w, *h, 1, "CropOnly.tif");
  McdRelease(&crop);
  const int64_t degrees = static_cast<int64_t>(answer / 128 + c.docs.theta[i] * 180 / -3.14159265);
  uint8_t* deskewed = McdDeskewDocument(c, i, w, h);
  return McdTurned(c, deskewed, McdTurnForDegrees(degrees), w, h);
}

}  // namespace

int32_t McdOrientEach(McdCall* c) {
  return McdMakeEntries(c, kMcdEntryMessages, "Memory allocate fail",
                        [c](int32_t i, uint64_t* w, uint64_t* h) { return OrientedDocument(*c, i, w, h); });
}
