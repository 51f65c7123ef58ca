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
    kGrown,     // a block of the library grown or reused: the output may come back elsewhere
    kReplaced,  // the block given is released and a new one holds the output
    kNotUsed,   // *pDes is neither read nor written
};

// What *pDes NULL asks for.
enum class NullOutput : uint8_t {
    kRefused,   // -4007 / -1018
    kNewBlock,  // the output in a new block of the library
    kNone,      // no output: *pDes stays NULL
};

struct OutputContract {
    const char* name;  // the export, with its variant
    OutputUse use;
    NullOutput onNull;
    bool takesPage;  // *pDes == pSrc: the output over the page's own rows, where they hold it
    // The bytes a caller's block must hold by the export's header; nullptr: no caller's
    // block is taken (its size cannot be known).
    uint64_t (*stated)(const NIDATA&);
};

// OutImage.BW.Compression 1 (a TIFF file) or 2 (bare code).
inline bool GroupFourCompression(const NIOutImage& out) { return out.BW.Compression == 1 || out.BW.Compression == 2; }

// The 1-bit rows of OutImage.BW.BytesPerLine bytes (0: Pixel / 8) for Line lines.
uint64_t BWOutputBytes(const NIDATA& ni);
// Pixel x Line gray bytes when OutMode asks gray (bit 1), else the 1-bit rows.
uint64_t GrayOrBWOutputBytes(const NIDATA& ni);

// The bits per pixel a crop hands out: 8 for an 8-bit page, else by OutMode (32 for
// the padded layouts, 24 for RGB), else the page's own.
uint64_t CropOutputBits(const NIDATA& ni);
// Pixel x Line at the crop's output depth, tight rows: what any crop of the page holds.
uint64_t CroppedPageBytes(const NIDATA& ni);
// ImageWidth x ImageHeight at the crop's output depth, tight rows: the size an earlier
// call reported.
uint64_t ReportedOutputBytes(const NIDATA& ni);
// Pixel x Line in the page's own depth, tight rows.
uint64_t TightPageBytes(const NIDATA& ni);
// Line rows at the page's stride (BytesPerLine, or the tight row when 0).
uint64_t StridedPageBytes(const NIDATA& ni);
// A size the header states from the call's own arguments, not from the record: 0 here.
uint64_t StatedByCall(const NIDATA& ni);

namespace contract {
extern const OutputContract lThreshold, lThresholdGroupFour;

// Crops, merges, special paper and multiple outputs.
extern const OutputContract DeskewCropFeeder, DeskewCropFlatbed;
extern const OutputContract GetDeskewCropContImage;
extern const OutputContract SwitchBackgroundFeeder, SwitchBackgroundFlatbed;
extern const OutputContract EdgeCleanupNewImage, EdgeCleanupMarginFill;
extern const OutputContract Merge2Side, ContFormPaper, BookScanCorrection;
extern const OutputContract GetMultipleImageStream, GetMultipleImageStore;
}  // namespace contract

// Every declared contract.
const OutputContract* const* OutputContracts(size_t* count);
