// What each export that takes `void** pDes` does with the block a caller hands in *pDes,
// declared once for the output step (output_step.h) and for the tests that go over every
// export. An export whose contract depends on the record (Group 4 or not) has one
// contract a variant. Pure data over the record: it calls nothing of the library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veltro/nidata.h"

enum class OutputUse : uint8_t {
    kWritten,   // written as it is: a caller's block of the stated size, a block of the
                // library that holds the output, or the page in place
    kGrown,     // the engine grows a block of its own; as for kReplaced, the output comes
                // back in a new block and the block given is released after success
    kReplaced,  // the block given is released and a new one holds the output
    kNotUsed,   // *pDes is neither read nor written
};

// What *pDes NULL asks for.
enum class NullOutput : uint8_t {
    kRefused,   // -4007 / -1018
    kNewBlock,  // the output in a new block of the library
    kNone,      // no output: *pDes stays NULL
    kOwnRefusal,  // the export refuses it with its own codes; *pDes stays NULL
};

struct OutputContract {
    const char* name;  // the export, with its variant
    OutputUse use;
    NullOutput onNull;
    bool takesPage;  // *pDes == pSrc: the output over the page's own rows, where they hold it
    // The bytes a caller's block must hold by the export's header; nullptr: no caller's
    // block is taken (its size cannot be known).
    uint64_t (*stated)(const NIDATA&);
    // In place the output replaces the region in its own rows, wherever they sit, rather
    // than starting the buffer as a new block would.
    bool intoRegion = false;
    // The longest 1-bit row length the export may state in OutImage.BW.BytesPerLine for
    // the record (the page taken in place or not); nullptr or 0: it states none. The output
    // step refuses a row that 16-bit field cannot hold (bw_row_length.h).
    uint64_t (*statedBWRow)(const NIDATA&, bool inPlace) = nullptr;
};

// OutImage.BW.Compression 1 (a TIFF file) or 2 (bare code).
inline bool GroupFourCompression(const NIOutImage& out) { return out.BW.Compression == 1 || out.BW.Compression == 2; }

// The 1-bit rows of OutImage.BW.BytesPerLine bytes (0: Pixel / 8) for Line lines.
uint64_t BWOutputBytes(const NIDATA& ni);
// Pixel x Line gray bytes when OutMode asks gray (bit 1), else the 1-bit rows.
uint64_t GrayOrBWOutputBytes(const NIDATA& ni);

// The automatic colour dropout's rows: Pixel / 8 bytes for 1-bit (OutMode 1), Pixel for
// gray, whatever BW.BytesPerLine says.
uint64_t DropoutOutputBytes(const NIDATA& ni);
// The most the colour detection writes: the colour page at the caller's stride, or the
// gray or 1-bit rendering of a page that is not colour.
uint64_t ColourDetectionOutputBytes(const NIDATA& ni);

// The page's Line rows at its own stride (BytesPerLine, at least a row of pixels).
uint64_t PageStrideOutputBytes(const NIDATA& ni);
// The page's Line rows tight: Pixel x BitsPerPixel / 8 bytes each, rounded up.
uint64_t TightPageOutputBytes(const NIDATA& ni);
// The largest page the resolution choice gives: Line rows of Pixel at OutMode's depth.
uint64_t ResolutionOutputBytes(const NIDATA& ni);
// The decoder's raster for the strip OutImage.Jpeg asks (the whole page for 0 lines), by
// the stream's facts in InImage as a call without pDes writes them.
uint64_t JpegStripBytes(const NIDATA& ni);
// The room the encoder's header asks of a caller's block: Pixel x Line (x 3 for colour)
// and 4,000,000 bytes.
uint64_t JpegEncoderRoomBytes(const NIDATA& ni);

// The bits per pixel a crop hands out: 8 for an 8-bit page, else by OutMode (32 for
// the padded layouts, 24 for RGB), else the page's own.
uint64_t CropOutputBits(const NIDATA& ni);
// Pixel x Line at the crop's output depth, tight rows: what any crop of the page holds.
uint64_t CroppedPageBytes(const NIDATA& ni);
// ImageWidth x ImageHeight at the crop's output depth, tight rows: the size an earlier
// call reported.
uint64_t ReportedOutputBytes(const NIDATA& ni);
// A size the header states from the call's own arguments, not from the record: 0 here.
uint64_t StatedByCall(const NIDATA& ni);

// The 1-bit rows the exports state back (OutputContract::statedBWRow).
// The threshold's rows: BW.BytesPerLine, Pixel / 8 where it is 0.
uint64_t ThresholdRowStated(const NIDATA& ni, bool inPlace);
// Those rows where OutMode asks a 1-bit output and no gray one.
uint64_t BWRowStatedUnlessGray(const NIDATA& ni, bool inPlace);
// The automatic dropout's 1-bit rows (OutMode 1): Pixel / 8 whatever BW.BytesPerLine says.
uint64_t DropoutRowStated(const NIDATA& ni, bool inPlace);
// A 1-bit page's tight rows.
uint64_t PageTightRowStated(const NIDATA& ni, bool inPlace);
// The resolution choice's 1-bit rows (OutMode 1): at most the page's width tight.
uint64_t ResolutionRowStated(const NIDATA& ni, bool inPlace);
// A 1-bit page's own stride.
uint64_t PageStrideRowStated(const NIDATA& ni, bool inPlace);
// A 1-bit page's tight rows, its own stride in place.
uint64_t TightOrInPlaceStrideRowStated(const NIDATA& ni, bool inPlace);
// MultiStream's 1-bit output: made from a gray page, or from a colour one with OutMode bit 0.
uint64_t MultiStreamRowStated(const NIDATA& ni, bool inPlace);

namespace contract {
extern const OutputContract lThreshold, lThresholdGroupFour;
extern const OutputContract AdvColorKeep, AdvColorDrop, AdvColorDropGroupFour, AdvColorDrop2, AdvColorDrop2GroupFour,
    AdvColorDrop2Automatic, AdvColorDrop2AutomaticGroupFour, GrayQuality;
extern const OutputContract AutoColorDetection, AutoColorDetectionGroupFour;
extern const OutputContract BackgroundProcess;
extern const OutputContract AutoOrientation, AutoOrientationMeasured, AutoResolution, BlankPageDetection;
extern const OutputContract DoFilter, FormLinesRemoval, PunchHoleRemoval, DoDespeckle;
extern const OutputContract PatchCodeCreated, PatchCodeRead;
extern const OutputContract JpegDecoder;
extern const OutputContract JpegEncoder, JpegEncoderEXIF;
extern const OutputContract BarcodeDetection;

// Crops, merges, special paper and multiple outputs.
extern const OutputContract DeskewCropFeeder, DeskewCropFlatbed;
extern const OutputContract GetDeskewCropContImage;
extern const OutputContract SwitchBackgroundFeeder, SwitchBackgroundFlatbed;
extern const OutputContract EdgeCleanupNewImage, EdgeCleanupMarginFill;
extern const OutputContract Merge2Side, ContFormPaper, BookScanCorrection;
extern const OutputContract GetMultipleImageStream, GetMultipleImageStore;

// The JPEG crops, the angle detection and the exports that leave *pDes alone.
extern const OutputContract JpegCrop;
extern const OutputContract DeskewCropOnlyDetectAngle;
extern const OutputContract DeskewCropCont, MultiStream;
}  // namespace contract

// Every declared contract.
const OutputContract* const* OutputContracts(size_t* count);
