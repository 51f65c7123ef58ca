// The page exports of the library as the hostile tables call them: each through one
// signature, with the record a good call gives and the page it reads. The hostile
// families and the extremes table go over the same list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>

#include "export_calls.h"
#include "guarded_block.h"
#include "veltro/nidata.h"

// What *pDes is to the export.
enum class Des {
    Unused,   // not read: left NULL
    Caller,   // the caller's buffer, as large as the output
    Library,  // NULL: the output is a block of the library (a caller's block is refused)
    Either,   // NULL (a block of the library) or the caller's buffer, as large as the output
    Grown,    // NULL or a block the library handed out earlier, grown to the output
    Stated,   // NULL, or a caller's block of a size the header states from the output
              // (output_block_table_test.cpp hands those in)
};

// The 1-bit row length a call states in OutImage.BW.BytesPerLine, as its header says.
enum class StatedRow : uint8_t {
    kNone,                   // none: the field is neither read nor written
    kAsAsked,                // BW.BytesPerLine as given, Pixel / 8 for 0
    kPixelEighth,            // Pixel / 8, whatever BW.BytesPerLine says
    kTight,                  // the output's tight rows, (ImageWidth + 7) / 8
    kStride,                 // the page's stride
    kTightOrStrideInPlace,   // the page's tight rows; in place its stride
};

struct Subject {
    const char* name;
    Call call;
    uint8_t mode;  // the page's colour mode
    void (*setup)(NIDATA&);
    Des des;
    bool keepsStride = false;  // hands the page back at the caller's stride
    bool stream = false;       // the output is a coded stream, not a raster
    StatedRow row = StatedRow::kNone;
    // A decoder: the page it reads is the stream of its good page whatever the record says
    // (a record left from another page), and a caller's block holds what the stream's
    // header asks.
    bool decodes = false;
};

void PrintTo(const Subject& s, std::ostream* os);

// Bits a pixel of the colour mode takes.
uint8_t BitsOf(uint8_t mode);

extern const Subject kSubjects[];
extern const size_t kSubjectCount;
// The decoders, whose page is a stream: apart, as the raster families do not apply.
extern const Subject kDecoders[];
extern const size_t kDecoderCount;

// --- pages --------------------------------------------------------------------------

// Where the page sits: Pixel x Line from (x, y); BytesPerLine as the record gives it
// (0 for tight rows); the buffer is exactly y + Line rows of the stride.
struct Placement {
    uint32_t width, lines;
    uint16_t x = 0, y = 0;
    int64_t padding = 0;  // bytes past the region's end; -1: BytesPerLine 0
};

// The good page of every subject: padded rows, so a wider region is a record that
// contradicts itself. A thousand lines: engines that scale a page to a work image of about
// a thousand lines then work on it as it is. A decoder's stream holds this page.
inline constexpr Placement kGoodPage{24, 1000, 0, 0, 3};

// The subject's record for a page placed so; its setup applied.
NIDATA Record(const Subject& s, const Placement& at);

// The record's buffer, exactly y + Line rows, holding the picture in the region and
// 0x77 around it.
std::unique_ptr<GuardedBlock> Lay(const NIInImage& in);

// A decoder's page: its good page encoded as a JFIF stream, in a buffer of exactly its
// bytes; and the caller's block the decoder's header asks of the stream for the record.
std::unique_ptr<GuardedBlock> LayStreamOf(const Subject& s);
uint64_t DecodedBytes(const Subject& s, const NIDATA& ni);

// Calls the subjects take that other tests call too.
int64_t Encode(const void* src, void** des, NIDATA* ni, int64_t* status);
void JpegOut(NIDATA& ni);
