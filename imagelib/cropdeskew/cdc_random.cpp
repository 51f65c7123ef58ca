// Additive feedback generator r[i] = r[i-3] + r[i-31] (mod 2^32), output r >> 1; its
// state is filled from the start value by a Lehmer sequence and run 310 steps first.
#include "imagelib/cropdeskew/cdc_random.h"

namespace {

constexpr int kWords = 31;
constexpr int kLag = 3;
static_assert(sizeof(CdcRandomState::r) / sizeof(uint32_t) == kWords);

struct FeedbackState : CdcRandomState {
    FeedbackState() : CdcRandomState{{}, kLag, 0} {}  // front: index of r[i-31] + r[i-3]'s partner

    void restart(uint32_t start)
    {
        int32_t word = int32_t(start == 0 ? 1 : start);
        r[0] = uint32_t(word);
        for (int i = 1; i < kWords; ++i) {
            // 16807 * word mod (2^31 - 1) without overflow
            const int32_t hi = word / 127773;
            const int32_t lo = word % 127773;
            word = 16807 * lo - 2836 * hi;
            if (word < 0) word += 2147483647;
            r[i] = uint32_t(word);
        }
        front = kLag;
        rear = 0;
        for (int i = 0; i < 10 * kWords; ++i) next();
    }

    int32_t next()
    {
        r[front] += r[rear];
        const int32_t out = int32_t(r[front] >> 1);
        if (++front >= kWords) front = 0;
        if (++rear >= kWords) rear = 0;
        return out;
    }
};

FeedbackState& state()
{
    static FeedbackState s = [] {
        FeedbackState fresh;
        fresh.restart(1);
        return fresh;
    }();
    return s;
}

}  // namespace

void cdcSrand(uint32_t start) { state().restart(start); }

int32_t cdcRand() { return state().next(); }

CdcRandomState cdcRandomState() { return state(); }

void cdcSetRandomState(const CdcRandomState& s) { static_cast<CdcRandomState&>(state()) = s; }
