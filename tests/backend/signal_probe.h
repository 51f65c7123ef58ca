// The locks and allocations of a thread, seen from inside the test program, for the Ctrl-C
// table. The program interposes pthread_mutex_lock, pthread_mutex_trylock and pthread_join,
// through which the locks and joins of every library pass (the backend's, the driver's, the
// image library's, the emulator's), and, in a sanitizer build, hooks the allocator. With
// them it
// - tells the record of started threads (started_threads.h) of each join;
// - raises SIGINT on the armed thread while it holds a lock (at the first take of the k-th
//   lock it takes after Arm) or while it is inside an allocation (the k-th one);
// - catches what a signal handler must never do: a lock, a join or an allocation or free on
//   a thread while it runs the SIGINT handler ends the program at once, with the stack that
//   did it (it would wait for ever on a lock or allocator that the interrupted code holds).
#pragma once

namespace signal_probe {

enum class Point { kLock, kAllocation };

// Whether allocations can be seen (the allocator hooks of a sanitizer build).
bool AllocationsSeen();

// The calling thread raises SIGINT once, at its k-th (from 0) lock or allocation from now on.
void Arm(Point point, int k);

// Stops the arming of the calling thread; true when it raised the signal.
bool Disarm();

// Marks the calling thread as running the SIGINT handler, for the object's life.
class InHandler {
public:
    InHandler();
    ~InHandler();
    InHandler(const InHandler&) = delete;
    InHandler& operator=(const InHandler&) = delete;
};

}  // namespace signal_probe
