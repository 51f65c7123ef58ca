// Page buffers handed back when the device drops a sheet, so that the next sheet is
// rendered into memory that is already mapped (first touch of fresh pages costs more than
// rendering them).
#pragma once

#include "tests/emulator/in_pipe.h"

namespace pelvox::emulator {

class BufferPool {
public:
    // A buffer whose capacity holds `size` bytes when the pool has one (contents and size
    // undefined), else an empty one.
    static Bytes Take(size_t size);
    // Returns a buffer to the pool (the pool keeps a few; others are freed).
    static void Give(Bytes&& bytes);
    // Shares a buffer; it goes back to the pool when the last view of it is dropped.
    static SharedBytes Share(Bytes&& bytes);
};

}  // namespace pelvox::emulator
