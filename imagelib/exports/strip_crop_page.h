// The page a DeskewCropCont analysis took, kept with the side the engine holds, and the
// test that a read brings that page again: two jobs may name the same side (the same
// ScanType, CurPages and engine), and a read must not lay one job's analysis on the
// other's page. A page is its record, less what only says where things lie in the
// caller's memory (x, y, BytesPerLine, the table pointers), the layout the read writes
// (OutMode) and the size the analysis writes back, then every byte of its region's rows.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/exports/crop_request_fields.h"
#include "veltro/nidata.h"

class StripPage {
public:
    // source: the region's rows as the engines take them (SourceRegionOf).
    StripPage(const NIDATA& ni, const SourceRegion& source);

    // Bytes of the page kept; kSizeOutOfReach when 64 bits cannot hold them.
    uint64_t Bytes() const { return bytes_; }
    // Writes the page into a block of Bytes().
    void CopyTo(uint8_t* block) const;
    bool Matches(const CdcHeldPage& held) const;

private:
    NIDATA record_;
    const uint8_t* rows_;
    uint64_t rowBytes_, lines_, stride_, bytes_;
};

// Holds the side with the page its analysis took; false when the room for the page could
// not be had (nothing is held then).
bool HoldSideWithPage(const CdcHeldSide& side, const StripPage& page);
