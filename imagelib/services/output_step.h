// The one step every export that takes `void** pDes` passes its output through, by the
// contract it declares (output_contracts.h). Once the output's size is known, Accept
// judges the block given:
//   - grown, replaced or released: only NULL (where asked) or a live block of the library;
//   - written as it is: a block of the library (or a pointer into one) must hold the
//     output by the record of live blocks; another block only where the header states its
//     size, and only an output of at most that size (an export that learns the output's
//     size late accepts it again then, before anything is written); a block that holds or
//     overlaps the page (or a second page the engine reads) is refused, since it would be
//     written while the page is read;
//   - the page in place only where the contract takes it and its rows hold the output.
// The page is the record's raster as the call found it (its stride times y + Line rows:
// a strip of a page is judged by its own rows, whatever the engine writes into the record
// before the output is accepted), or bytes the export names, such as the stream a decoder
// reads.
// A 1-bit row the export states back (the contract's statedBWRow) longer than the 16-bit
// BW.BytesPerLine holds is refused first, with -4003 / -1007.
// A size past PTRDIFF_MAX (a product of a caller's fields that wrapped: see
// size_product.h) is refused like a block too small. Refusals are -4007 / -1018 with
// *pDes untouched. The engine then works on Output(): a copy of the block given where it is
// written as it is, a copy of the page's rows in place, or a block of its own where the
// contract grows or replaces, so the given block neither moves nor is released nor written,
// nor the page written, before the call has succeeded. The frame's Finish settles it: on
// failure *pDes as given, the page and the block given as they were and what the export
// made released; on success the output swapped in or copied over the block given or the
// page (and a replaced block of the library released).
//
//   OutputStep output(frame, contract::lThreshold, pSrc, pDes);
//   if (!output.Accept(BWOutputBytes(*pNi))) return frame.Finish();
//   frame.Run([&] { return Engine(pSrc, output.Bytes(), pNi); });
//   return frame.Finish();
#pragma once

#include <cstdint>

#include "imagelib/services/export_frame.h"
#include "imagelib/services/output_contracts.h"
#include "imagelib/services/size_product.h"

class OutputStep {
public:
    // pSrc2: a second page the engine reads while it writes (a merge's rear side), at
    // pSrc's stride and rows; never taken as the output's block.
    OutputStep(ExportFrame& frame, const OutputContract& contract, const void* pSrc, void** pDes,
               const void* pSrc2 = nullptr);
    // A page that is no raster of the record: `bytes` bytes at `at`.
    struct Page {
        const void* at;
        uint64_t bytes;
    };
    OutputStep(ExportFrame& frame, const OutputContract& contract, Page page, void** pDes);
    // A second page of a size of its own, such as the lines a strip-wise read takes from
    // the strip after the page.
    OutputStep(ExportFrame& frame, const OutputContract& contract, const void* pSrc, void** pDes, Page second);
    ~OutputStep();
    OutputStep(const OutputStep&) = delete;
    OutputStep& operator=(const OutputStep&) = delete;

    // bytes: the output's size (0 where only the engine knows it). Where the contract
    // grows or replaces, the engine gets a new block of bytes (NULL for 0) to write or
    // replace. False with the frame's result set.
    bool Accept(uint64_t bytes, int line = __builtin_LINE());
    // Before Accept, for an export whose caller's block is sized by its input rather than
    // by the record (a decoder's block holds the strip its stream's header gives): the
    // caller's block holds `bytes`, whatever the record says.
    void StateBlock(uint64_t bytes)
    {
        stated_ = bytes;
        statedByInput_ = true;
    }

    // What the engine writes to and may replace.
    void** Output() { return &work_; }
    uint8_t** Bytes() { return reinterpret_cast<uint8_t**>(&work_); }
    void* Block() const { return work_; }
    // The page taken in place: Output() is then a copy of the page's rows (Room() bytes),
    // which replaces them after success; the page itself is only read until then.
    bool InPlace() const { return inPlace_; }
    // The bytes the accepted block may take where the output is written as it is: a block
    // of the library by its record (from the address given), a caller's block by the
    // stated size, the page by its rows; 0 for a block the engine makes.
    uint64_t Room() const { return room_; }
    // The export made no output after all: *pDes stays as given.
    void Discard() { discard_ = true; }

    // By ExportFrame::Finish.
    void Settle(bool failed);

private:
    bool Refuse(int line, const char* why);
    // The engine gets a copy of the given block's (or the page's) Room() bytes, so that a
    // call that fails leaves them as they were; an output of more `bytes` than the copy
    // holds is refused. False with the frame's result set.
    bool WorkOnACopy(uint64_t bytes = 0);
    // After success: the copy written over the given block (or the page) and released.
    void CopyBack();

    ExportFrame& frame_;
    const OutputContract& contract_;
    const void* pSrc_;
    const void* pSrc2_;
    void** pDes_;
    void* given_;
    uint64_t pageBytes_;  // the bytes the page occupies from pSrc, as the call found them
    uint64_t page2Bytes_;  // those of the second page
    void* work_ = nullptr;
    uint64_t room_ = 0;
    uint64_t stated_ = 0;  // a caller's block by StateBlock
    bool statedByInput_ = false;
    bool accepted_ = false;
    bool discard_ = false;
    bool inPlace_ = false;
    bool copied_ = false;  // work_ is a copy of the given block or of the page
    bool settled_ = false;
};

// The refusal line "Illegal output buffer: <detail>" and -4007 / -1018; false.
bool RefuseOutputBlock(ExportFrame& frame, int line, const char* detail);

// The bytes a caller's page occupies in its buffer: its stride times y + Line rows.
uint64_t PageRowBytes(const NIInImage& in);
