// The threads the test program starts, seen from inside it: the program interposes
// pthread_create, through which every library starts its threads (the backend's cancel
// relay, the driver's job threads and log writer, the test's own), and notes for each thread
// where it was started, whether it began its run with SIGINT blocked (a thread that unblocks
// it only once it runs can take a Ctrl-C before), and whether it was joined (signal_probe.cpp,
// which interposes pthread_join, tells). A check reads these records, not a snapshot of
// /proc: a thread still taking SIGINT for a moment, or joined and still on its way out of the
// kernel, would make such a snapshot answer by the luck of timing.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace started_threads {

// How many threads the program has started so far: the checks look at those started after.
uint64_t Mark();

// The threads started after `since` that began their run with SIGINT unblocked, one line
// each (Describe); empty when there are none.
std::string BeganTakingInterrupt(uint64_t since);

// The threads started after `since` and not joined: running, or ended without anyone
// waiting for them; one line each, empty when there are none.
std::string NotJoined(uint64_t since);

// A thread by its kernel id: its name (comm) and, when the program started it, where.
std::string Describe(pid_t id);

// Notes a successful join of the thread (called by the program's pthread_join).
void NoteJoined(pthread_t thread);

}  // namespace started_threads
