#pragma once
// Ranks within groups: the peptides of one protein (of one run) are ranked against each other, the
// candidates a targeted assay picks from, best first.
#include <algorithm>
#include <cstddef>
#include <numeric>
#include <unordered_map>
#include <vector>

// Rank of each row within its key, 1 = highest score; equal scores keep the row order. The rows of
// a key need not be next to each other.
template <class TKey> std::vector<int> RanksWithinKeys(const std::vector<TKey>& vKeys, const std::vector<double>& vScores)
{
    std::vector<std::size_t> vOrder(vKeys.size());
    std::iota(vOrder.begin(), vOrder.end(), std::size_t{0});
    std::stable_sort(vOrder.begin(), vOrder.end(), [&](std::size_t a, std::size_t b) { return vScores[a] > vScores[b]; });
    std::unordered_map<TKey, int> mapTaken;
    std::vector<int> vRanks(vKeys.size(), 0);
    for (std::size_t i : vOrder) {
        vRanks[i] = ++mapTaken[vKeys[i]];
    }
    return vRanks;
}
