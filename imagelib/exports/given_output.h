// The block a caller handed in *pDes, kept so that a failed export hands it back as it
// was given: an engine may have dropped it (NULL in *pDes) or left a block of its own.
#pragma once

#include <cstdint>

#include "imagelib/services/export_frame.h"

class GivenOutput {
public:
    explicit GivenOutput(void** pDes) : pDes_(pDes), given_(pDes ? *pDes : nullptr) {}

    void* Block() const { return given_; }

    // After a failure: a block in *pDes other than the given one (and other than the page,
    // which the caller owns) is released, and the given one put back.
    void Settle(const ExportFrame& frame, const void* pSrc) const;

private:
    void** pDes_;
    void* given_;
};

// In place (output = pSrc) the output may not need more bytes than the page's rows hold
// (the record's stride times y + Line): refused with -4007 / -1018 before it is written.
bool CheckPageRoom(ExportFrame& frame, const void* pSrc, const void* output, uint64_t need,
                   int line = __builtin_LINE());

// An engine that reads a source while it writes *pDes cannot take that source as its
// output: refused with -4007 / -1018.
bool CheckNotSource(ExportFrame& frame, const void* output, const void* source, int line = __builtin_LINE());

// The output of an engine that reads the page while it writes *pDes: NULL, or a block of
// the library (written as it is when large enough, else refused by the engine); the page
// itself and any other block are refused with -4007 / -1018 and left as they are.
bool CheckEngineOutput(ExportFrame& frame, const void* pSrc, void* const* pDes, int line = __builtin_LINE());
