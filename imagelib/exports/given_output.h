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

// The output of an engine that reads the page while it writes *pDes: NULL, or a block of
// the library (written as it is when large enough, else refused by the engine); the page
// itself and any other block are refused with -4007 / -1018 and left as they are.
bool CheckEngineOutput(ExportFrame& frame, const void* pSrc, void* const* pDes, int line = __builtin_LINE());
