// The life of a stream: the state a stateful export keeps between calls (a continuous
// form's side, a strip-wise crop's side, a JPEG crop or codec job, MultiStream's
// outputs, the flatbed documents). Every such export follows one rule:
//  - begin: a call that starts a stream records the library life it began in;
//  - continue: a call naming a stream the library no longer holds (ended by a failed
//    call it could not undo, emptied by the last TerminateLib, reclaimed, or replaced
//    by a new page) is refused with SS_ILLEGALDATA / ERR_STREAMENDED, *pDes as given;
//    so is a call that does not continue its stream (a strip at another line, of
//    another shape). Streams named by a one-byte id (stream_slots.h) meet no other
//    stream's data until 255 later streams of their table began; past that, a record
//    kept all along may name a new stream of the same shape at the same point and
//    continue it: the one thing the byte leaves open;
//  - fail: a call that fails leaves its stream as it was before the call, so the same
//    call given again answers what it would have; where that cannot be kept, the
//    stream is ended and every later call of it answers ERR_STREAMENDED; a producer
//    that drops what waited when it begins (MultiStream, a flatbed page) leaves
//    nothing after it fails;
//  - left: a stream its caller leaves is dropped by the next begin of the same kind
//    or reclaimed when its slots are full, never joined to a new stream; a continuous
//    form has no begin the library can tell, so it goes on until its caller drops it;
//  - slots full: a table of streams reclaims its least recently used stream.
#pragma once

#include <cstdint>

// A number that changes each time the engines are brought back to their start (the
// first InitializeLib, the last TerminateLib): a stream begun in another life is gone.
uint64_t LibraryLife();
// Starts a new life: called by the engines' reset, before any engine resets.
void BeginLibraryLife();
