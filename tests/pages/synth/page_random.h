// A random source that gives the same numbers on every machine and library: the page set
// must be byte-identical from a salt, and std's distributions differ between library versions.
#pragma once

#include <cmath>
#include <cstdint>

namespace pelvox::synth {

class PageRandom {
public:
    explicit PageRandom(uint64_t salt) : state_(salt * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    double Uniform() { return (Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    // In [0, n).
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    bool Chance(double p) { return Uniform() < p; }
    double Normal()
    {
        const double u = 1.0 - Uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * Uniform());
    }
    // An independent stream for one part of a page, so adding draws to one part does not
    // shift every other part.
    PageRandom Fork(uint64_t part) { return PageRandom(Next() ^ (part * 0xD1B54A32D192ED03ull)); }

private:
    uint64_t state_;
};

}  // namespace pelvox::synth
