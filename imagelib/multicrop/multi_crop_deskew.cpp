/*
 * Validates one crop request, gathers its parameters into a single McdCall and carries it through
 * detection to an output mode. MultiCropDeskew fills the call state and refuses unsupported input
 * before any buffer is allocated, which is why those returns need no release. Run then detects the
 * documents and either passes the call to Dispatch, hands the whole page back with result 0, or
 * ends in the memory failure tail. Dispatch relies on the document count that detection has stored
 * in the call.
 */
#include "imagelib/multicrop/multi_crop_deskew.h"

#include "imagelib/multicrop/mcd_log.h"
#include "imagelib/multicrop/output_modes.h"
#include "imagelib/multicrop/page_detection.h"

namespace {

constexpr int32_t kMcdNotSupported = 3;

// Gives 1 for mode 2 and 3 for mode 4; the 0 for other modes is what the entry tests to refuse
// them.
int32_t BytesOfMode(int32_t mode) { return mode == 2 ? 1 : mode == 4 ? 3 : 0; }

// Runs before the input checks, so refused calls are logged too; it therefore takes plain values
// and must not touch the caller's pointers. The four margins in mm are in the order up, down,
// left, right.
void LogInputs(const McdCall& c, uint64_t xsize, uint64_t ysize, uint8_t background_in, const double* mm,
               double between, const McdPage& f) {
  MDBG(1, "", "", "\n=>In %s <MultiCropDeskew>\n[%s:%d]  \n", "MultiCropDeskew", MCD_FILE, __LINE__);
  MDBG(1, "", "", "\nnDebugLevel= %d\n", static_cast<int>(c.debug));
  MDBG(1, "", "",
       "\n[%s:%d] \n%s\nxsize: %d\nysize: %d\nmode: %d\nresolution_X: %d\nresolution_Y: %d\noption: %d\n"
       "back_R: %d\nback_G: %d\nback_B: %d\nback_gray_out: %d\nIsAutoCrop: %d\nbackground_in: %d\n"
       "up_reduce_mm: %f\ndown_reduce_mm: %f\nleft_reduce_mm: %f\nright_reduce_mm: %f\n"
       "between_two_doc_dist_mm: %f\n AdjCrop_Top=%d \n AdjCrop_Bottom=%d \n AdjCrop_Left=%d \n AdjCrop_Right=%d \n%s\n",
       MCD_FILE, __LINE__, "<Iuput variable (start)>", static_cast<int>(xsize), static_cast<int>(ysize), c.mode,
       f.resolution_X, f.resolution_Y, c.option, c.back.R, c.back.G, c.back.B, c.back.gray,
       static_cast<int>(c.IsAutoCrop), background_in, mm[0], mm[1], mm[2], mm[3], between, f.AdjCrop_Top,
       f.AdjCrop_Bottom, f.AdjCrop_Left, f.AdjCrop_Right, "<Iuput variable (end)>");
}

// The output mode of `option` with c->count documents.
int32_t Dispatch(McdCall* c) {
  switch (c->option) {
    case 0: return McdDeskewEach(c);
    case 1: return McdChangeBackgroundPage(c);
    case 2: return McdCropEach(c);
    // The choice rests on count, not on found: with IsAutoCrop 1 or 33 detection sets count to 1,
    // so even three measured documents take the whole-page branch here and in options 6, 11, 15
    // and 19.
    case 3: return c->count > 1 ? McdDeskewEach(c) : McdDeskewWholePage(c, false);
    case 4: return McdOrientEach(c);
    case 6: return c->count > 1 ? McdOrientEach(c) : McdDeskewWholePage(c, true);
    case 9: return McdCropAndTurn(c, McdTurn::kQuarterCounterClockwise);
    case 13: return McdCropAndTurn(c, McdTurn::kQuarterClockwise);
    case 17: return McdCropAndTurn(c, McdTurn::kHalf);
    case 11: case 15: case 19: {
      const McdTurn turn = c->option == 11   ? McdTurn::kQuarterCounterClockwise
                           : c->option == 15 ? McdTurn::kQuarterClockwise
                                             : McdTurn::kHalf;
      return c->count > 1 ? McdCropAndTurn(c, turn) : McdTurnWholePage(c, turn);
    }
    case 20: return McdGeometryOnly(c);
    default: return McdUnservedOption(c);
  }
}

// Detection, then the output mode or the page handed back whole.
int32_t Run(McdCall* c) {
  const char* failure = nullptr;
  switch (McdDetectDocuments(c, &failure)) {
    case McdDetection::kDocuments: return Dispatch(c);
    // The failure text may be null, in which case the tail frees everything without logging a
    // message.
    case McdDetection::kNoMemory: return McdFailMemory(c, failure);
    case McdDetection::kNoBackground:
      return McdHandBackPage(c,
                             {"Memory allocate fail (pOutImage) ! ", "Memory allocate fail (pOutWidth) !",
                              "Memory allocate fail (pOutHeight) !"},
                             "Memory allocate fail (*(*pOutImage)) !",
                             "Return original image(may be not black background)!", 0);
    case McdDetection::kFillsScan:
      return McdHandBackPage(c,
                             {"Memory allocate fail (pOutImage) !", "Memory allocate fail (pOutWidth) !",
                              "Memory allocate fail (pOutHeight) !"},
                             "Memory allocate fail (*(*pOutImage)) !",
                             "Return original image(document may be filled all image)! ", 0);
    case McdDetection::kNoDocument:
      return McdHandBackPage(c,
                             {"Memory allocate fail (*pOutImage) ! ", "Memory allocate fail (pOutWidth) ! ",
                              "Memory allocate fail (pOutHeight) ! "},
                             "Memory allocate fail (*(*pOutImage)) ! ", "Didn't find out any document !", 0);
  }
  // Reached only if detection returns a value outside the cases above; ending as a memory failure
  // still releases the buffers.
  return McdFailMemory(c, nullptr);
}

}  // namespace

int32_t MultiCropDeskew(uint64_t xsize, uint64_t ysize, const uint8_t* pImage, int32_t mode, uint16_t resolution_X,
                        uint16_t resolution_Y, double up_reduce_mm, double down_reduce_mm, double left_reduce_mm,
                        double right_reduce_mm, double between_two_doc_dist_mm, int32_t option, uint8_t back_R,
                        uint8_t back_G, uint8_t back_B, uint8_t back_gray_out, uint32_t IsAutoCrop,
                        uint8_t background_in, uint64_t nDebugLevel, uint8_t*** pOutImage, uint64_t** pOutWidth,
                        uint64_t** pOutHeight, int32_t* OutNumber, float** MCD_pAngle, int32_t AdjCrop_Top,
                        int32_t AdjCrop_Bottom, int32_t AdjCrop_Left, int32_t AdjCrop_Right, NIDATA* nidata,
                        int64_t** pInXpoint, int64_t** pInYpoint) {
  McdCall c{};
  c.page = {pImage, xsize, ysize};
  c.mode = mode;
  c.option = option;
  c.IsAutoCrop = IsAutoCrop;
  c.debug = nDebugLevel;
  c.back = {back_R, back_G, back_B, back_gray_out};
  c.nidata = nidata;
  c.margin_mm[0] = up_reduce_mm, c.margin_mm[1] = down_reduce_mm;
  c.margin_mm[2] = left_reduce_mm, c.margin_mm[3] = right_reduce_mm;
  McdPage& f = c.facts;
  f.option = option;
  f.resolution_X = resolution_X;
  f.resolution_Y = resolution_Y;
  f.xsize = xsize;
  f.ysize = ysize;
  f.background_in = background_in;
  // Both conditions are needed: IsAutoCrop 0x80 with option 20 gives 1, the same IsAutoCrop with
  // option 0 gives 0.
  f.mark_flag = (IsAutoCrop & 0x80) && option == 20 ? 1 : 0;
  f.between_two_doc_dist_mm = between_two_doc_dist_mm;
  f.AdjCrop_Top = AdjCrop_Top, f.AdjCrop_Bottom = AdjCrop_Bottom;
  f.AdjCrop_Left = AdjCrop_Left, f.AdjCrop_Right = AdjCrop_Right;
  // Filled by position, so the order must follow the fields of McdHolders. The made_ flags and
  // `written` keep their defaults, meaning nothing in the holders belongs to this call yet.
  c.out = {pOutImage, pOutWidth, pOutHeight, OutNumber, MCD_pAngle, pInXpoint, pInYpoint};

  MGetTickCount(&c.start_ms);
  LogInputs(c, xsize, ysize, background_in, c.margin_mm, between_two_doc_dist_mm, f);
  // Must come before the first use of nidata below.
  if (!nidata) return kMcdNotSupported;
  NIOutImage& o = nidata->OutImage;
  // This writes into the caller's NIDATA, and the value stays there even when a later check
  // refuses the call.
  if (o.OutMode == 0) o.OutMode = nidata->InImage.ScanMode;
  if (o.OutMode != nidata->InImage.ScanMode) return kMcdNotSupported;
  if (!pImage || !pOutImage || !pOutWidth || !pOutHeight || !OutNumber || !MCD_pAngle || !pInXpoint || !pInYpoint)
    return McdExit(c, "Input variable error!", kMcdNotSupported);
  *OutNumber = 0;
  // Four-byte pixels are refused: the outputs are made with one or three bytes a pixel.
  c.bytes = BytesOfMode(mode);
  // Only the low seven bits of OutMode count: 0x84 is read as 4, three bytes a pixel, and so
  // agrees with mode 4. The mode argument is not masked, so 0x84 there gives 0 bytes and is
  // refused.
  if (c.bytes == 0 || BytesOfMode(o.OutMode & 0x7F) != c.bytes)
    return McdExit(c, "This mode not support!", kMcdNotSupported);
  if (background_in != 0) return McdExit(c, "Not black background not support!", kMcdNotSupported);
  // Counts pixels, not bytes; detection uses it as the size of the one-byte gray copy.
  c.image_size = xsize * ysize;
  return Run(&c);
}
