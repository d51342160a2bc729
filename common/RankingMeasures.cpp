#include "common/RankingMeasures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <utility>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Row numbers ordered by score, best first; equal scores keep their row order. Without a NaN the
// scores are sorted beside their row numbers (ties broken by the row number: the same order as a
// stable sort, without looking each score up through its row number, a cache miss per comparison
// on a table of a few hundred thousand rows).
std::vector<std::size_t> OrderByScore(const std::vector<double>& vScores)
{
    std::vector<std::size_t> vOrder(vScores.size());
    if (std::any_of(vScores.begin(), vScores.end(), [](double d) { return std::isnan(d); })) {
        std::iota(vOrder.begin(), vOrder.end(), std::size_t{0});
        std::stable_sort(vOrder.begin(), vOrder.end(), [&](size_t a, size_t b) { return vScores[a] > vScores[b]; });
        return vOrder;
    }
    std::vector<std::pair<double, std::size_t>> vPairs(vScores.size());
    for (std::size_t i = 0; i < vScores.size(); ++i) {
        vPairs[i] = {vScores[i], i};
    }
    std::sort(vPairs.begin(), vPairs.end(), [](const auto& a, const auto& b) {
        return a.first > b.first || (a.first == b.first && a.second < b.second);
    });
    for (std::size_t i = 0; i < vPairs.size(); ++i) {
        vOrder[i] = vPairs[i].second;
    }
    return vOrder;
}

} // namespace

double RocAuc(const std::vector<double>& vScores, const std::vector<unsigned char>& vLabels)
{
    // Mann-Whitney: for each block of tied scores (walked from the lowest), every positive in it beats
    // the negatives below the block and ties half of the negatives inside it.
    const std::vector<std::size_t> vOrder = OrderByScore(vScores);
    double dNegativesBelow = 0.0;
    double dPairs = 0.0;
    double dPositives = 0.0;
    size_t iEnd = vOrder.size();
    while (iEnd > 0) {
        size_t iBegin = iEnd - 1;
        while (iBegin > 0 && vScores[vOrder[iBegin - 1]] == vScores[vOrder[iEnd - 1]]) {
            --iBegin;
        }
        double dBlockPositives = 0.0;
        double dBlockNegatives = 0.0;
        for (size_t i = iBegin; i < iEnd; ++i) {
            (vLabels[vOrder[i]] != 0 ? dBlockPositives : dBlockNegatives) += 1.0;
        }
        dPairs += dBlockPositives * (dNegativesBelow + 0.5 * dBlockNegatives);
        dNegativesBelow += dBlockNegatives;
        dPositives += dBlockPositives;
        iEnd = iBegin;
    }
    if (dPositives == 0.0 || dNegativesBelow == 0.0) {
        return kNaN;
    }
    return dPairs / (dPositives * dNegativesBelow);
}

double AveragePrecision(const std::vector<double>& vScores, const std::vector<unsigned char>& vLabels)
{
    const std::vector<std::size_t> vOrder = OrderByScore(vScores);
    const double dPositives =
        static_cast<double>(std::count_if(vLabels.begin(), vLabels.end(), [](unsigned char c) { return c != 0; }));
    if (dPositives == 0.0) {
        return kNaN;
    }
    double dTruePositives = 0.0;
    double dTaken = 0.0;
    double dArea = 0.0;
    size_t iBegin = 0;
    while (iBegin < vOrder.size()) {
        // A block of tied scores is one threshold: it enters whole.
        size_t iEnd = iBegin + 1;
        while (iEnd < vOrder.size() && vScores[vOrder[iEnd]] == vScores[vOrder[iBegin]]) {
            ++iEnd;
        }
        double dBlockPositives = 0.0;
        for (size_t i = iBegin; i < iEnd; ++i) {
            dBlockPositives += vLabels[vOrder[i]] != 0 ? 1.0 : 0.0;
        }
        dTruePositives += dBlockPositives;
        dTaken += static_cast<double>(iEnd - iBegin);
        dArea += (dBlockPositives / dPositives) * (dTruePositives / dTaken);
        iBegin = iEnd;
    }
    return dArea;
}
