// A covering design: rows that together hold every combination of values of any two
// dimensions, and of the wider groups of dimensions named (those that interact together),
// that some allowed row holds, far fewer than the full cross product. Rows are picked
// greedily and deterministically: for each combination still missing, the allowed row that
// holds it together with the most other missing combinations.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace road {

using Row = std::vector<int>;  // one value index per dimension

inline std::vector<Row> CoveringRows(const std::vector<int>& sizes, const std::function<bool(const Row&)>& allowed,
                                     const std::vector<std::vector<size_t>>& wider = {})
{
    const size_t n = sizes.size();
    std::vector<std::vector<size_t>> groups = wider;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) groups.push_back({i, j});
    // The combinations of group g lie from base[g] on, mixed-radix by the group's sizes.
    std::vector<size_t> base;
    size_t combinations = 0;
    for (const auto& g : groups) {
        base.push_back(combinations);
        size_t count = 1;
        for (size_t d : g) count *= size_t(sizes[d]);
        combinations += count;
    }
    auto index = [&](const Row& r, size_t g) {
        size_t at = 0;
        for (size_t d : groups[g]) at = at * size_t(sizes[d]) + size_t(r[d]);
        return base[g] + at;
    };

    // Every allowed row of the cross product.
    std::vector<Row> all;
    Row row(n, 0);
    for (;;) {
        if (allowed(row)) all.push_back(row);
        size_t d = 0;
        while (d < n && ++row[d] == sizes[d]) row[d++] = 0;
        if (d == n) break;
    }
    std::vector<char> missing(combinations, 0);  // held by an allowed row and not yet by a chosen one
    for (const Row& r : all)
        for (size_t g = 0; g < groups.size(); ++g) missing[index(r, g)] = 1;
    auto gain = [&](const Row& r) {
        int sum = 0;
        for (size_t g = 0; g < groups.size(); ++g) sum += missing[index(r, g)];
        return sum;
    };

    std::vector<Row> chosen;
    for (size_t g = 0; g < groups.size(); ++g)
        for (const Row& holder : all) {
            const size_t wanted = index(holder, g);
            if (!missing[wanted]) continue;
            const Row* best = &holder;
            int bestGain = gain(holder);
            for (const Row& r : all) {
                if (index(r, g) != wanted) continue;
                const int sum = gain(r);
                if (sum > bestGain) {
                    best = &r;
                    bestGain = sum;
                }
            }
            chosen.push_back(*best);
            for (size_t h = 0; h < groups.size(); ++h) missing[index(*best, h)] = 0;
        }
    return chosen;
}

}  // namespace road
