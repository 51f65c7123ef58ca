// The export call a thread is in. Every block the library allocator hands out during a
// call is the call's until it ends; a call that fails releases every block still its own,
// so that no engine leaks on a path that gives up, wherever it gives up. What an engine
// keeps for later calls (a strip job, a stored result, a cache) it declares kept. A call
// made inside another (an export that calls an export) hands the blocks it made over to
// the outer call when it succeeds.
#pragma once

#include <cstdint>

class CallScope {
public:
    CallScope();
    // Ends the call as settled (failed where it was not, as when an exception unwinds
    // it): a failed one releases its blocks; the thread is in the outer call again. The
    // scope goes last, after the owners the export made once it was opened, which
    // release their own blocks first.
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    // How the call ends, once its answer is known.
    void Settle(bool failed) { failed_ = failed; }

    // Whether an allocation of the library failed during the call (or a call inside it).
    bool AllocationFailed() const;

private:
    uint64_t id_;
    uint64_t outer_;
    uint64_t failuresBefore_;
    bool failed_ = true;
};

// The thread's call; 0 outside any.
uint64_t CurrentCall();

// By the allocator: an allocation of the thread failed.
void NoteFailedAllocation();

// A block of the library that stays after the call that made it, whatever the call answers.
void KeepAcrossCalls(const void* block);

// A module that keeps blocks in lists of its own declares them kept and releases those
// of a failed call itself: its hook runs, on the failing thread, with the call's id
// before the call releases its blocks. Every call opened on the thread during the failed
// one has a larger id. Registered once, at start-up.
using FailedCallHook = void (*)(uint64_t call);
void AddFailedCallHook(FailedCallHook hook);
