// One random seed per test program run, for tables that try only some of their values
// each time (resolutions, offsets, strip heights, cancel moments, failure points,
// generated pages): another run tries others. Every failed test of a program that used it
// ends with a note naming the seed, and PELVOX_TEST_SEED=N runs the same values again.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace run_seed {
namespace detail {

inline std::atomic<bool>& Drawn()
{
    static std::atomic<bool> drawn{false};
    return drawn;
}

inline uint64_t RunSeed()
{
    static const uint64_t seed = [] {
        const char* text = std::getenv("PELVOX_TEST_SEED");
        if (text && *text)
            return std::strtoull(text, nullptr, 10);
        std::random_device device;
        const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return ((uint64_t{device()} << 32) ^ device() ^ now) % 1000000000000ull;
    }();
    return seed;
}

}  // namespace detail

// The run's seed: PELVOX_TEST_SEED when the environment sets it, else one drawn once for
// the process.
inline uint64_t Seed()
{
    detail::Drawn() = true;
    return detail::RunSeed();
}

// The start of one stream of draws: the run's seed mixed with the stream's own salt, so
// that the tables of a program draw apart (splitmix64's finaliser).
inline uint64_t For(uint64_t salt)
{
    uint64_t z = Seed() + (salt + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// What a failure says of the samples.
inline std::string Note()
{
    return "PELVOX_TEST_SEED=" + std::to_string(detail::RunSeed()) + " runs these samples again";
}

namespace detail {

// Ends every failed test with the note once the program has drawn from the seed.
class FailureNote : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& test) override
    {
        if (test.result()->Failed() && Drawn())
            std::printf("%s\n", Note().c_str());
    }
};

inline const bool kNoted = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FailureNote);
    return true;
}();

}  // namespace detail
}  // namespace run_seed
