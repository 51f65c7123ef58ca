// What a call can leave in the library for later calls, as the allocation-failure tables
// look for it.
#pragma once

#include <cstdint>
#include <vector>

namespace hostile {

// The library closed and opened again: its caches and jobs are gone.
void ReopenLibrary();

// The JPEG job id the next job is given: a strip of a small stream decoded and the job
// released. A call that kept an id makes it another.
class NextJobId {
public:
    NextJobId();
    int Take() const;

private:
    std::vector<uint8_t> stream_;
};

}  // namespace hostile
