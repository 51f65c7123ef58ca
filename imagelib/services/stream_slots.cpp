// The ids and ages behind a table of streams.
#include "imagelib/services/stream_slots.h"

uint8_t StreamSlotMarks::Next()
{
    // A stream held within its call is passed over (its turn is lost); one left between
    // calls is not: the ids stay in their turn, so none comes back early.
    for (int tries = 0; tries < 255; ++tries) {
        const auto id = uint8_t(1 + begun_ % 255);
        if (!marks_[id].held || marks_[id].kept) return id;
        ++begun_;
    }
    return 0;
}

void StreamSlotMarks::Take(uint8_t id)
{
    ++begun_;
    marks_[id] = {true, false, ++clock_};
}

void StreamSlotMarks::Touch(uint8_t id)
{
    marks_[id].used = ++clock_;
}

uint8_t StreamSlotMarks::Keep(uint8_t id)
{
    marks_[id].kept = true;
    size_t kept = 0;
    uint8_t oldest = 0;
    for (int other = 1; other < 256; ++other) {
        const Mark& m = marks_[other];
        if (!m.held || !m.kept) continue;
        ++kept;
        if (other != id && (oldest == 0 || m.used < marks_[oldest].used)) oldest = uint8_t(other);
    }
    return kept > slots_ ? oldest : 0;
}
