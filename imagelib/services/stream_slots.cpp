// The ids and ages behind a table of streams.
#include "imagelib/services/stream_slots.h"

uint8_t StreamSlotMarks::Take()
{
    for (int tries = 0; tries < 255; ++tries) {
        const auto id = uint8_t(1 + begun_++ % 255);
        if (marks_[id].held) continue;
        marks_[id] = {true, false, ++clock_};
        return id;
    }
    return 0;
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
