// A table of streams (jobs a stateful export keeps between calls) named by one-byte ids
// that the caller's record carries. Ids go round in a fixed turn (1 to 255) from a
// counter that never restarts, not even when the table is cleared, so an id is handed
// out again only once 255 later streams of the table began: an id from before a reset,
// a release or a reclaim names nothing until then. A stream left between calls whose id
// comes round again (it began 255 streams ago) is reclaimed for it; its record then
// names the new stream, which is all the one-byte id leaves open. A stream that outlives
// its call takes one of the table's slots; when all are taken, the least recently used
// stream is reclaimed.
//
// No lock: the library's callers serialise their calls.
#pragma once

#include <cstddef>
#include <cstdint>

// The ids, slots and ages of a table; the streams themselves live in StreamSlots.
class StreamSlotMarks {
public:
    explicit StreamSlotMarks(size_t slots) : slots_(slots) {}

    // The id whose turn comes next: it began 255 streams ago, or never. 0 after
    // skipping 255 ids held within their calls.
    uint8_t Next();
    // Takes the id Next() gave, which must be free (held, not yet kept).
    void Take(uint8_t id);
    bool Held(uint8_t id) const { return id != 0 && marks_[id].held; }
    bool Kept(uint8_t id) const { return id != 0 && marks_[id].kept; }
    void Touch(uint8_t id);
    // Marks id kept; returns the kept id to reclaim when that overfills the slots, else 0.
    uint8_t Keep(uint8_t id);
    void Drop(uint8_t id) { marks_[id] = {}; }

private:
    struct Mark {
        bool held = false, kept = false;
        uint64_t used = 0;
    };
    Mark marks_[256];
    size_t slots_;
    uint64_t begun_ = 0;  // streams ever begun: the next id follows from it
    uint64_t clock_ = 0;
};

template <class Stream>
class StreamSlots {
public:
    using Release = void (*)(Stream&);
    StreamSlots(size_t slots, Release release) : marks_(slots), release_(release) {}

    // A new stream, cleared, under a new id into *id; NULL (and 0) when none is free. A
    // stream left under the id whose turn it is gets reclaimed.
    Stream* Begin(uint8_t* id)
    {
        *id = marks_.Next();
        if (*id == 0) return nullptr;
        End(*id);
        marks_.Take(*id);
        streams_[*id] = Stream{};
        return &streams_[*id];
    }
    // The stream id names, marked used; NULL for an id the table does not hold.
    Stream* Find(uint8_t id)
    {
        if (!marks_.Held(id)) return nullptr;
        marks_.Touch(id);
        return &streams_[id];
    }
    // The stream stays past its call: it takes a slot, reclaiming the least recently used
    // other stream when all are taken.
    void Keep(uint8_t id)
    {
        if (!marks_.Held(id)) return;
        if (const uint8_t victim = marks_.Keep(id)) End(victim);
    }
    void End(uint8_t id)
    {
        if (!marks_.Held(id)) return;
        release_(streams_[id]);
        streams_[id] = Stream{};
        marks_.Drop(id);
    }
    template <class Visit>
    void ForEach(Visit visit)
    {
        for (int id = 1; id < 256; ++id)
            if (marks_.Held(uint8_t(id))) visit(streams_[id]);
    }
    // Every stream released; the ids go on from where they were.
    void Clear()
    {
        for (int id = 1; id < 256; ++id) End(uint8_t(id));
    }

private:
    StreamSlotMarks marks_;
    Release release_;
    Stream streams_[256] = {};
};
