// What the device sends for one sheet: each side's bytes (raw lines or on-board JPEG)
// with the marks it raises while they are read (end of page, end of file, read faults),
// and the interleaved stream of the duplex transfer modes 1 to 3.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tests/emulator/device_records.h"
#include "tests/emulator/in_pipe.h"
#include "tests/emulator/profile.h"
#include "tests/emulator/scan_window.h"

namespace pelvox::emulator {

struct Mark {
    size_t offset = 0;
    Sense sense;
    bool cuts = true;        // the read stops at the mark (else a warning on the covering read)
    bool endsSide = true;    // nothing follows the mark on this side
    bool disconnect = false; // the device leaves the bus here
    bool raise = false;      // the read that reaches the mark throws (a throw fault)
    Fault* fault = nullptr;  // counted when the mark fires; null for plain end marks
};

struct SideStream {
    SharedBytes data;
    size_t pos = 0;
    size_t end = 0;
    std::vector<std::pair<size_t, size_t>> fillers;  // padding [begin, end) inside data (duplex mode 3)
    std::vector<Mark> marks;                         // ascending offsets
    std::vector<Mark> atRelease;                     // warnings no read could carry, for the release
    SenseValues image;                               // page values sent with the end mark
    bool done = false;

    bool Exhausted() const { return done || pos >= end; }
};

// One device read of a side: the data phase and the check condition it ends with, if any.
struct SideRead {
    InPipe::Message data;
    bool check = false;
    Sense sense;
    bool disconnect = false;
    bool raise = false;
    bool endsPage = false;  // the side's end mark (of whatever code) ended this read
};

struct SheetStreams {
    SideStream front;
    SideStream rear;
    SideStream interleaved;  // duplex transfer modes 1 to 3
    bool useInterleaved = false;
    int number = 0;
};

struct StreamSetup {
    const DeviceProfile* profile = nullptr;
    ScanWindow window;
    uint8_t duplexMode = 0;
    uint16_t demux = 1;
    const uint8_t* lumaTable = nullptr;
    const uint8_t* chromaTable = nullptr;
    std::vector<Fault>* faults = nullptr;
};

// Renders both sides of sheet `number` (from 1) for the window. Throws std::runtime_error
// when content cannot be made (unreadable PNM file, encoder failure).
SheetStreams BuildSheet(const SheetDesign& sheet, int number, const StreamSetup& setup);

// Appends `length` bytes of filler (zeros) to a message without allocating.
void AppendFiller(InPipe::Message& message, size_t length);

// Serves `length` bytes of a side: data up to the next mark, filler up to the length. A read
// raises one mark. One that cuts the data inside the side (piece end, jam, drop-out) stops
// the read there; a warning the read also covered rides on the next read. A warning rides
// only on a read that is all the side's data (the host takes such a read whole): when no
// later read is, the last one carries every warning left. Those still left when a read with
// filler ends the side are not raised by reads: a multifeed makes that end of page one with
// multifeed, and any other waits in `atRelease` for the sheet's release.
SideRead ReadSide(SideStream& side, size_t length);

// Whether an end-of-file mark of the side lies before `offset`.
bool PieceEndBefore(const SideStream& side, size_t offset);

// The warning the release of a sheet raises, if one of its sides left one.
std::optional<Sense> TakeReleaseWarning(SheetStreams& sheet);

}  // namespace pelvox::emulator
