/*
 * Turns scored, labelled examples into curve points, bin shares and hit rates held in plain
 * vectors. Both curves start from the same cumulative counts, taken from the highest score down
 * with one step per distinct score, and divide them by class totals. The two areas are not
 * integrated from those points: the examples are split into parallel vectors and passed to the
 * shared measures. No state is kept between calls, and sorting is done on copies or row indices,
 * so the caller's examples keep their order.
 */
#include "report/QcCurves.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "common/RankingMeasures.h"

namespace {

// Marks a rate that has no denominator, so that it cannot be mistaken for a true rate of 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Positives and negatives at or above each distinct score, from the highest score down.
struct CCounts {
    long long m_iPositives;
    long long m_iNegatives;
};

// Counts are recorded at the end of a run of equal scores, so the order within a tie has no
// effect. Scores 0.9 (positive), 0.5 (positive) and 0.5 (negative) give the steps (1, 0) and (2,
// 1), and total is (2, 1). Empty input gives no step and a zero total.
std::vector<CCounts> CumulativeCounts(const std::vector<CScoredLabel>& vExamples, CCounts& total)
{
    std::vector<CScoredLabel> vSorted = vExamples;
    std::sort(vSorted.begin(), vSorted.end(),
              [](const CScoredLabel& a, const CScoredLabel& b) { return a.m_dScore > b.m_dScore; });
    std::vector<CCounts> vSteps;
    CCounts counts{0, 0};
    for (size_t i = 0; i < vSorted.size(); ++i) {
        (vSorted[i].m_bPositive ? counts.m_iPositives : counts.m_iNegatives) += 1;
        // The size test must come first, as it keeps the read of i + 1 inside the vector. It also
        // makes the last example close a step, so the last step equals the total.
        if (i + 1 == vSorted.size() || vSorted[i + 1].m_dScore != vSorted[i].m_dScore) {
            vSteps.push_back(counts);
        }
    }
    total = counts;
    return vSteps;
}

// The scores and labels apart, as the shared measures take them.
void SplitExamples(const std::vector<CScoredLabel>& vExamples, std::vector<double>& vScores,
                   std::vector<unsigned char>& vLabels)
{
    vScores.reserve(vExamples.size());
    vLabels.reserve(vExamples.size());
    for (const CScoredLabel& example : vExamples) {
        vScores.push_back(example.m_dScore);
        vLabels.push_back(example.m_bPositive ? 1 : 0);
    }
}

} // namespace

std::vector<CCurvePoint> RocCurve(const std::vector<CScoredLabel>& vExamples)
{
    CCounts total{};
    const std::vector<CCounts> vSteps = CumulativeCounts(vExamples, total);
    std::vector<CCurvePoint> vPoints;
    // One of the two rates would divide by zero. Returning before the origin is added keeps the
    // result empty instead of a lone point.
    if (total.m_iPositives == 0 || total.m_iNegatives == 0) {
        return vPoints;
    }
    // No step stands for a threshold above the highest score, so the origin is added by hand. The
    // end (1, 1) needs no such line, as the last step equals the totals.
    vPoints.push_back({0.0, 0.0});
    for (const CCounts& step : vSteps) {
        vPoints.push_back({static_cast<double>(step.m_iNegatives) / static_cast<double>(total.m_iNegatives),
                           static_cast<double>(step.m_iPositives) / static_cast<double>(total.m_iPositives)});
    }
    return vPoints;
}

double RocAuc(const std::vector<CScoredLabel>& vExamples)
{
    std::vector<double> vScores;
    std::vector<unsigned char> vLabels;
    SplitExamples(vExamples, vScores, vLabels);
    // The two-vector arguments select the shared measure's overload, so this is not a recursion.
    return RocAuc(vScores, vLabels);
}

std::vector<CCurvePoint> PrecisionRecallCurve(const std::vector<CScoredLabel>& vExamples)
{
    CCounts total{};
    const std::vector<CCounts> vSteps = CumulativeCounts(vExamples, total);
    std::vector<CCurvePoint> vPoints;
    if (total.m_iPositives == 0) {
        return vPoints;
    }
    // A step is recorded after at least one example was counted, so the precision's divisor is not
    // zero. Steps (1, 0) and (2, 1) with two positives give the points (0.5, 1) and (1, 0.667); no
    // point at recall 0 is put in front.
    for (const CCounts& step : vSteps) {
        vPoints.push_back(
            {static_cast<double>(step.m_iPositives) / static_cast<double>(total.m_iPositives),
             static_cast<double>(step.m_iPositives) / static_cast<double>(step.m_iPositives + step.m_iNegatives)});
    }
    return vPoints;
}

double AveragePrecision(const std::vector<CScoredLabel>& vExamples)
{
    std::vector<double> vScores;
    std::vector<unsigned char> vLabels;
    SplitExamples(vExamples, vScores, vLabels);
    return AveragePrecision(vScores, vLabels);
}

std::vector<double> ClassShares(const std::vector<CScoredLabel>& vExamples, bool bPositive, double dLow, double dHigh,
                                int iBins)
{
    // A bin count of zero or less becomes one bin, which keeps size() - 1 below from wrapping
    // around.
    std::vector<double> vShares(static_cast<size_t>(std::max(iBins, 1)), 0.0);
    const double dWidth = dHigh > dLow ? (dHigh - dLow) / static_cast<double>(vShares.size()) : 1.0;
    long long iCount = 0;
    for (const CScoredLabel& example : vExamples) {
        // NaN has to go before the binning: std::clamp would pass it through, and casting it to an
        // index is undefined. Skipped scores are left out of the divisor too.
        if (example.m_bPositive != bPositive || std::isnan(example.m_dScore)) {
            continue;
        }
        const double dBin = std::floor((example.m_dScore - dLow) / dWidth);
        const double dLast = static_cast<double>(vShares.size() - 1);
        // The clamp works on the double, before the cast, so negative and infinite scores are
        // brought into range first. With ten bins over 0 to 1, a score of 1.0 gives bin 10 and
        // lands in 9, and -0.2 gives -3 or -2 and lands in 0.
        vShares[static_cast<size_t>(std::clamp(dBin, 0.0, dLast))] += 1.0;
        ++iCount;
    }
    // With no example of the class the shares stay 0 instead of becoming 0 / 0.
    if (iCount > 0) {
        for (double& dShare : vShares) {
            dShare /= static_cast<double>(iCount);
        }
    }
    return vShares;
}

std::vector<double> TopKHitRates(const std::vector<std::string>& vProteins, const std::vector<CScoredLabel>& vExamples,
                                 int iMaxK)
{
    // The rows of each protein, in row order.
    std::unordered_map<std::string, std::vector<size_t>> mapRows;
    std::vector<std::string> vOrder;
    // Stops at the shorter vector, so surplus entries of the longer one are ignored.
    for (size_t i = 0; i < vProteins.size() && i < vExamples.size(); ++i) {
        auto [it, bNew] = mapRows.try_emplace(vProteins[i]);
        if (bNew) {
            vOrder.push_back(vProteins[i]);
        }
        it->second.push_back(i);
    }
    // The best rank (1-based) of a positive in each protein that has one.
    std::vector<size_t> vFirstHits;
    for (const std::string& strProtein : vOrder) {
        std::vector<size_t>& vRows = mapRows[strProtein];
        // Row indices are sorted, not the examples. They were added in ascending order, so the
        // stable sort leaves equal scores in row order.
        std::stable_sort(vRows.begin(), vRows.end(),
                         [&](size_t a, size_t b) { return vExamples[a].m_dScore > vExamples[b].m_dScore; });
        for (size_t iRank = 0; iRank < vRows.size(); ++iRank) {
            if (vExamples[vRows[iRank]].m_bPositive) {
                vFirstHits.push_back(iRank + 1);
                break;
            }
        }
    }
    std::vector<double> vRates;
    for (int k = 1; k <= iMaxK; ++k) {
        // NaN is pushed for this k, so the result still has iMaxK entries when no protein has a
        // positive.
        if (vFirstHits.empty()) {
            vRates.push_back(kNaN);
            continue;
        }
        // First hits at ranks 1 and 3 give the rates 0.5, 0.5 and 1.0 for k = 1, 2 and 3.
        const auto iHits = std::count_if(vFirstHits.begin(), vFirstHits.end(),
                                         [k](size_t iRank) { return iRank <= static_cast<size_t>(k); });
        vRates.push_back(static_cast<double>(iHits) / static_cast<double>(vFirstHits.size()));
    }
    return vRates;
}

std::vector<CCurvePoint> ThinCurve(const std::vector<CCurvePoint>& vPoints, size_t iMaxPoints)
{
    // A limit below 2 returns the whole curve, as the step below divides by iMaxPoints - 1.
    if (vPoints.size() <= iMaxPoints || iMaxPoints < 2) {
        return vPoints;
    }
    std::vector<CCurvePoint> vThin;
    // The step is above 1 here, so rounding picks no index twice. Five points cut to three give a
    // step of 2 and the indices 0, 2 and 4.
    const double dStep = static_cast<double>(vPoints.size() - 1) / static_cast<double>(iMaxPoints - 1);
    for (size_t i = 0; i < iMaxPoints; ++i) {
        vThin.push_back(vPoints[static_cast<size_t>(std::llround(dStep * static_cast<double>(i)))]);
    }
    return vThin;
}
