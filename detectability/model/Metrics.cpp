/*
 * Measures how well scores rank labelled rows, over all rows and inside each group, and summarises
 * several such measurements. TopPrecision and MeanNdcg work alike: they gather rows by group, skip
 * groups without a positive, sort by falling score and average over the groups that count. Rows
 * with equal scores form a block that shares its credit evenly, so the input order of tied rows
 * cannot change a figure. MeasureRanking bundles the figures of one scoring; MeanFigures and
 * SpreadOfFigures combine a list of them.
 */
#include "detectability/model/Metrics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// Needs labels and groups for every score, group numbers below iGroupNum, and iTop of at least 1,
// since the hits are divided by the slot count.
double TopPrecision(const std::vector<double>& vScores, const std::vector<unsigned char>& vLabels,
                    const std::vector<int>& vGroups, std::size_t iGroupNum, int iTop)
{
    std::vector<std::vector<size_t>> vRowsOfGroup(iGroupNum);
    for (size_t i = 0; i < vScores.size(); ++i) {
        vRowsOfGroup[static_cast<size_t>(vGroups[i])].push_back(i);
    }
    double dSum = 0.0;
    size_t iCounted = 0;
    for (std::vector<size_t>& vRows : vRowsOfGroup) {
        // none_of is true for an empty range, so groups without rows are skipped here as well.
        if (std::none_of(vRows.begin(), vRows.end(), [&](size_t i) { return vLabels[i] != 0; })) {
            continue;
        }
        std::stable_sort(vRows.begin(), vRows.end(), [&](size_t a, size_t b) { return vScores[a] > vScores[b]; });
        // A group smaller than iTop is judged on the rows it has: two peptides with iTop 3 are
        // divided by 2, so a perfect score stays reachable.
        const double dSlots = static_cast<double>(std::min(vRows.size(), static_cast<size_t>(iTop)));
        double dFilled = 0.0;
        double dHits = 0.0;
        size_t iBegin = 0;
        while (iBegin < vRows.size() && dFilled < dSlots) {
            size_t iEnd = iBegin + 1;
            while (iEnd < vRows.size() && vScores[vRows[iEnd]] == vScores[vRows[iBegin]]) {
                ++iEnd;
            }
            double dBlockPositives = 0.0;
            for (size_t i = iBegin; i < iEnd; ++i) {
                dBlockPositives += vLabels[vRows[i]] != 0 ? 1.0 : 0.0;
            }
            const double dBlock = static_cast<double>(iEnd - iBegin);
            const double dTaken = std::min(dSlots - dFilled, dBlock);
            // A block that overruns the slots counts its expected hits. With iTop 3, one positive
            // on top and then three tied rows with one positive, the block fills 2 slots and adds
            // 2 * 1 / 3, giving (1 + 0.667) / 3 = 0.556.
            dHits += dTaken * dBlockPositives / dBlock;
            dFilled += dTaken;
            iBegin = iEnd;
        }
        dSum += dHits / dSlots;
        ++iCounted;
    }
    // NaN tells "no group could be judged" apart from a true precision of 0.
    return iCounted == 0 ? kNaN : dSum / static_cast<double>(iCounted);
}

double MeanNdcg(const std::vector<double>& vScores, const std::vector<unsigned char>& vLabels,
                const std::vector<int>& vGroups, std::size_t iGroupNum)
{
    std::vector<std::vector<size_t>> vRowsOfGroup(iGroupNum);
    for (size_t i = 0; i < vScores.size(); ++i) {
        vRowsOfGroup[static_cast<size_t>(vGroups[i])].push_back(i);
    }
    // Ranks count from 1, as rank 0 would divide by log2(1) = 0. Ranks 1, 2 and 3 weigh 1, 0.631
    // and 0.5.
    const auto Discount = [](size_t iRank) { return 1.0 / std::log2(static_cast<double>(iRank) + 1.0); };
    double dSum = 0.0;
    size_t iCounted = 0;
    for (std::vector<size_t>& vRows : vRowsOfGroup) {
        const size_t iPositives =
            static_cast<size_t>(std::count_if(vRows.begin(), vRows.end(), [&](size_t i) { return vLabels[i] != 0; }));
        if (iPositives == 0) {
            continue;
        }
        std::stable_sort(vRows.begin(), vRows.end(), [&](size_t a, size_t b) { return vScores[a] > vScores[b]; });
        double dGain = 0.0;
        size_t iBegin = 0;
        while (iBegin < vRows.size()) {
            size_t iEnd = iBegin + 1;
            while (iEnd < vRows.size() && vScores[vRows[iEnd]] == vScores[vRows[iBegin]]) {
                ++iEnd;
            }
            double dBlockDiscount = 0.0;
            double dBlockPositives = 0.0;
            for (size_t k = iBegin; k < iEnd; ++k) {
                dBlockDiscount += Discount(k + 1);
                dBlockPositives += vLabels[vRows[k]] != 0 ? 1.0 : 0.0;
            }
            // Each positive in a tied block earns the block's mean discount. Two rows tied at
            // ranks 1 and 2 with one positive gain 1.631 / 2 = 0.815, between the 1 and 0.631 of
            // the two possible orders.
            dGain += dBlockPositives * dBlockDiscount / static_cast<double>(iEnd - iBegin);
            iBegin = iEnd;
        }
        double dBestGain = 0.0;
        // The best order puts every positive first. At least one exists here, so the sum is 1 or
        // more and the division below is defined.
        for (size_t k = 1; k <= iPositives; ++k) {
            dBestGain += Discount(k);
        }
        dSum += dGain / dBestGain;
        ++iCounted;
    }
    return iCounted == 0 ? kNaN : dSum / static_cast<double>(iCounted);
}

CRankingFigures MeasureRanking(const std::vector<double>& vScores, const std::vector<unsigned char>& vLabels,
                               const std::vector<int>& vGroups, std::size_t iGroupNum)
{
    CRankingFigures figures;
    figures.m_dRocAuc = RocAuc(vScores, vLabels);
    figures.m_dPrAuc = AveragePrecision(vScores, vLabels);
    figures.m_dTop1HitRate = TopPrecision(vScores, vLabels, vGroups, iGroupNum, 1);
    figures.m_dTop3Precision = TopPrecision(vScores, vLabels, vGroups, iGroupNum, 3);
    return figures;
}

CRankingFigures MeanFigures(const std::vector<CRankingFigures>& vFigures)
{
    CRankingFigures mean;
    if (vFigures.empty()) {
        return mean;
    }
    // A NaN in one element makes the mean of that figure NaN, while the other figures are
    // unaffected.
    for (const CRankingFigures& figures : vFigures) {
        mean.m_dRocAuc += figures.m_dRocAuc;
        mean.m_dPrAuc += figures.m_dPrAuc;
        mean.m_dTop1HitRate += figures.m_dTop1HitRate;
        mean.m_dTop3Precision += figures.m_dTop3Precision;
    }
    const double dNum = static_cast<double>(vFigures.size());
    mean.m_dRocAuc /= dNum;
    mean.m_dPrAuc /= dNum;
    mean.m_dTop1HitRate /= dNum;
    mean.m_dTop3Precision /= dNum;
    return mean;
}

CRankingFigures SpreadOfFigures(const std::vector<CRankingFigures>& vFigures)
{
    CRankingFigures spread;
    // A single measurement has no spread, and the divisor below would be 0.
    if (vFigures.size() < 2) {
        return spread;
    }
    const CRankingFigures mean = MeanFigures(vFigures);
    for (const CRankingFigures& figures : vFigures) {
        spread.m_dRocAuc += (figures.m_dRocAuc - mean.m_dRocAuc) * (figures.m_dRocAuc - mean.m_dRocAuc);
        spread.m_dPrAuc += (figures.m_dPrAuc - mean.m_dPrAuc) * (figures.m_dPrAuc - mean.m_dPrAuc);
        spread.m_dTop1HitRate +=
            (figures.m_dTop1HitRate - mean.m_dTop1HitRate) * (figures.m_dTop1HitRate - mean.m_dTop1HitRate);
        spread.m_dTop3Precision +=
            (figures.m_dTop3Precision - mean.m_dTop3Precision) * (figures.m_dTop3Precision - mean.m_dTop3Precision);
    }
    // Dividing by one less than the count gives the sample standard deviation: 0.6 and 0.8 have
    // mean 0.7 and squares summing to 0.02, so the spread is sqrt(0.02 / 1) = 0.141.
    const double dDegrees = static_cast<double>(vFigures.size() - 1);
    spread.m_dRocAuc = std::sqrt(spread.m_dRocAuc / dDegrees);
    spread.m_dPrAuc = std::sqrt(spread.m_dPrAuc / dDegrees);
    spread.m_dTop1HitRate = std::sqrt(spread.m_dTop1HitRate / dDegrees);
    spread.m_dTop3Precision = std::sqrt(spread.m_dTop3Precision / dDegrees);
    return spread;
}
