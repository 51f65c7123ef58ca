// Where the output of a JPEG crop call goes. The output is made in a new block of the
// library first, whatever the caller gave in *pDes, and handed over once its size is
// known: into a block of the library that holds it, into the page itself where its rows
// hold it, or as the new block. A failed call leaves *pDes as the caller gave it.
#pragma once

#include <cstdint>

#include "imagelib/services/export_frame.h"
#include "veltro/nidata.h"

class CropOutputBlock {
public:
    // *pDes as the caller gives it, with the bytes of the page's rows (srcSize for a JFIF
    // page) for in-place use. Call Accepted() before the crop.
    CropOutputBlock(const void* pSrc, void** pDes, const NIDATA& ni, uint64_t srcSize);
    ~CropOutputBlock();
    CropOutputBlock(const CropOutputBlock&) = delete;
    CropOutputBlock& operator=(const CropOutputBlock&) = delete;

    // NULL, the page itself or a live block of the library pass; any other block is
    // refused (-4007 / -1018): its size is not known, so it cannot be written safely.
    bool Accepted(ExportFrame& frame);

    // The address the crop writes its output to: NULL when the caller gave no pDes.
    uint8_t** Staged() { return pDes_ ? &staged_ : nullptr; }

    // Hands the output of a successful call over; `bytes` is what it holds. A block of
    // the library too small for it is refused (-4007 / -1018) and left untouched.
    ImageResult Deliver(ExportFrame& frame, uint64_t bytes);

private:
    void** pDes_;
    void* given_;
    bool inPlace_;
    uint64_t pageBytes_;
    uint8_t* staged_ = nullptr;
};

// The bytes of a crop's output: the JFIF stream (jfifSize), or `lines` packed rows of
// ImageWidth pixels at the depth the output was written with. askedMode is OutMode as
// the caller gave it: a 32-bit page asked for no colour format keeps its 32 bits.
uint64_t CropOutputBytes(const NIDATA& ni, uint16_t askedMode, uint64_t jfifSize, int64_t lines);
