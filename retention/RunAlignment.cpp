/*
 * Puts the retention times of several runs on the scale of one of them and gives each peptide form
 * a single time. PoolRetentionTimes gathers the times per run and form, reduces them to medians,
 * takes the run with the most forms as the reference and fits a map for each other run that shares
 * enough forms with it. FitMonotoneMap builds that map and Apply reads it, relying on the rising
 * knots the fit leaves. Median serves twice, first within a run and then across runs.
 */
#include "retention/RunAlignment.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "retention/PeptideForms.h"

// Needs at least one knot, with the knots' x strictly rising. A time at or beyond an end knot
// follows the outside slope from that knot; one between two knots is interpolated. With knots (15,
// 11) and (30, 17), a time of 20 has the share 5/15 and gives 11 + 6/3 = 13.
double CMonotoneMap::Apply(double dX) const
{
    if (m_vX.size() == 1 || dX <= m_vX.front()) {
        return m_vY.front() + m_dOutsideSlope * (dX - m_vX.front());
    }
    if (dX >= m_vX.back()) {
        return m_vY.back() + m_dOutsideSlope * (dX - m_vX.back());
    }
    // The returns above leave only times strictly between the first and the last knot, so the
    // upper knot is never the first one nor past the end, and iLower is a valid index.
    const size_t iUpper = static_cast<size_t>(std::upper_bound(m_vX.begin(), m_vX.end(), dX) - m_vX.begin());
    const size_t iLower = iUpper - 1;
    const double dShare = (dX - m_vX[iLower]) / (m_vX[iUpper] - m_vX[iLower]);
    return m_vY[iLower] + dShare * (m_vY[iUpper] - m_vY[iLower]);
}

CMonotoneMap FitMonotoneMap(std::vector<std::pair<double, double>> vPoints)
{
    // A block is opened where x changes, so equal run times have to stand next to each other.
    std::sort(vPoints.begin(), vPoints.end());
    // Blocks of pool adjacent violators: sums of x and y and the count. Points of one run time start
    // as one block, so that the knots have distinct x.
    struct CBlock {
        double m_dSumX = 0.0;
        double m_dSumY = 0.0;
        double m_dNum = 0.0;
        double MeanY() const { return m_dSumY / m_dNum; }
    };
    std::vector<CBlock> vBlocks;
    for (size_t i = 0; i < vPoints.size(); ++i) {
        if (i == 0 || vPoints[i].first != vPoints[i - 1].first) {
            vBlocks.push_back(CBlock{});
        }
        CBlock& block = vBlocks.back();
        block.m_dSumX += vPoints[i].first;
        block.m_dSumY += vPoints[i].second;
        block.m_dNum += 1.0;
        // A block whose mean is not above its predecessor's is merged into it, and the test
        // repeats because the merged mean may now violate the block before. For (10, 12), (20,
        // 10), (30, 17) the first two merge to the sums 30 and 22 over 2 points, the knot (15,
        // 11). Equal means merge too, so the knots' y rise strictly.
        while (vBlocks.size() > 1 && vBlocks[vBlocks.size() - 2].MeanY() >= vBlocks.back().MeanY()) {
            const CBlock last = vBlocks.back();
            vBlocks.pop_back();
            vBlocks.back().m_dSumX += last.m_dSumX;
            vBlocks.back().m_dSumY += last.m_dSumY;
            vBlocks.back().m_dNum += last.m_dNum;
        }
    }
    CMonotoneMap map;
    for (const CBlock& block : vBlocks) {
        map.m_vX.push_back(block.m_dSumX / block.m_dNum);
        map.m_vY.push_back(block.MeanY());
    }
    // Merged blocks can share a mean x only when their points do, which the first pass prevents; a
    // block of many points lies strictly between its neighbours' means.
    double dMeanX = 0.0;
    double dMeanY = 0.0;
    for (const auto& [dX, dY] : vPoints) {
        dMeanX += dX;
        dMeanY += dY;
    }
    const double dNum = static_cast<double>(vPoints.size());
    dMeanX /= dNum;
    dMeanY /= dNum;
    // The slope is taken from the points, not from the merged knots. The three points above have
    // the means 20 and 13, dSxx 200 and dSxy 50, hence a slope of 0.25. A single point leaves dSxx
    // at 0 and gets 1, a plain shift.
    double dSxx = 0.0;
    double dSxy = 0.0;
    for (const auto& [dX, dY] : vPoints) {
        dSxx += (dX - dMeanX) * (dX - dMeanX);
        dSxy += (dX - dMeanX) * (dY - dMeanY);
    }
    // A run whose shared peptides give no rising line keeps its own scale beyond them.
    map.m_dOutsideSlope = dSxx > 0.0 && dSxy > 0.0 ? dSxy / dSxx : 1.0;
    return map;
}

// Needs at least one value. After nth_element nothing before the middle exceeds it, so for an even
// count the lower middle value is the maximum of that front part: 4, 1, 3, 2 gives 3 and 2, and
// the result is 2.5.
double Median(std::vector<double>& vValues)
{
    const size_t iMiddle = vValues.size() / 2;
    std::nth_element(vValues.begin(), vValues.begin() + static_cast<std::ptrdiff_t>(iMiddle), vValues.end());
    const double dUpper = vValues[iMiddle];
    if (vValues.size() % 2 == 1) {
        return dUpper;
    }
    const double dLower = *std::max_element(vValues.begin(), vValues.begin() + static_cast<std::ptrdiff_t>(iMiddle));
    return dLower + (dUpper - dLower) / 2.0;
}

namespace {

// The text of an observation's form; its plain sequence when the modified one is missing, cannot be
// read or holds other residues.
std::string FormText(const CRetentionObservation& observation)
{
    // The modified text counts only when its residues equal the observation's own sequence;
    // otherwise the observation is pooled with the unmodified peptide rather than dropped.
    CPeptideForm form;
    if (!observation.m_strModifiedSequence.empty() && ReadPeptideForm(observation.m_strModifiedSequence, form) &&
        form.m_strSequence == observation.m_strSequence) {
        return form.m_strText;
    }
    return observation.m_strSequence;
}

} // namespace

CRetentionSet PoolRetentionTimes(const std::vector<CRetentionObservation>& vObservations, std::size_t iMinShared)
{
    // Per run (in the order of first appearance), per sequence, its times.
    std::vector<std::string> vRunNames;
    std::unordered_map<std::string, size_t> mapRunIndex;
    std::vector<std::map<std::string, std::vector<double>>> vRunTimes;
    for (const CRetentionObservation& observation : vObservations) {
        if (observation.m_strSequence.empty()) {
            continue;
        }
        // The number of names so far is the index a new run will get, so vRunNames and vRunTimes
        // must grow together.
        const auto [it, bNew] = mapRunIndex.emplace(observation.m_strRun, vRunNames.size());
        if (bNew) {
            vRunNames.push_back(observation.m_strRun);
            vRunTimes.emplace_back();
        }
        vRunTimes[it->second][FormText(observation)].push_back(observation.m_dRetentionTime);
    }
    CRetentionSet set;
    if (vRunNames.empty()) {
        return set;
    }
    // Each run's median per sequence, and its observation count.
    std::vector<std::map<std::string, std::pair<double, int>>> vRunMedians(vRunNames.size());
    for (size_t r = 0; r < vRunNames.size(); ++r) {
        for (auto& [strSequence, vTimes] : vRunTimes[r]) {
            const int iNum = static_cast<int>(vTimes.size());
            vRunMedians[r].emplace(strSequence, std::make_pair(Median(vTimes), iNum));
        }
    }
    size_t iReference = 0;
    for (size_t r = 1; r < vRunNames.size(); ++r) {
        if (vRunMedians[r].size() > vRunMedians[iReference].size()) {
            iReference = r;
        }
    }
    set.m_strReferenceRun = vRunNames[iReference];
    set.m_vRuns.push_back(vRunNames[iReference]);
    // Every sequence's aligned times over the runs kept.
    std::map<std::string, std::pair<std::vector<double>, int>> mapAligned;
    // The reference's medians go in unmapped, as they define the scale.
    for (const auto& [strSequence, median] : vRunMedians[iReference]) {
        auto& entry = mapAligned[strSequence];
        entry.first.push_back(median.first);
        entry.second += median.second;
    }
    const auto& reference = vRunMedians[iReference];
    for (size_t r = 0; r < vRunNames.size(); ++r) {
        if (r == iReference) {
            continue;
        }
        std::vector<std::pair<double, double>> vShared;
        for (const auto& [strSequence, median] : vRunMedians[r]) {
            const auto it = reference.find(strSequence);
            if (it != reference.end()) {
                vShared.emplace_back(median.first, it->second.first);
            }
        }
        // The second test matters when iMinShared is 0: the fit cannot work without a point.
        if (vShared.size() < iMinShared || vShared.empty()) {
            set.m_vLeftOutRuns.push_back(CLeftOutRun{vRunNames[r], vShared.size()});
            continue;
        }
        const CMonotoneMap map = FitMonotoneMap(std::move(vShared));
        set.m_vRuns.push_back(vRunNames[r]);
        // The map is applied to all forms of the run, not just the shared ones, so a form the
        // reference lacks still gets a time on its scale.
        for (const auto& [strSequence, median] : vRunMedians[r]) {
            auto& entry = mapAligned[strSequence];
            entry.first.push_back(map.Apply(median.first));
            entry.second += median.second;
        }
    }
    set.m_vPeptides.reserve(mapAligned.size());
    for (auto& [strSequence, entry] : mapAligned) {
        CRetentionPeptide peptide;
        peptide.m_strForm = strSequence;
        CPeptideForm form;
        peptide.m_strSequence = ReadPeptideForm(strSequence, form) ? form.m_strSequence : strSequence;
        peptide.m_iRunNum = static_cast<int>(entry.first.size());
        peptide.m_iObservationNum = entry.second;
        // Each kept run adds one time per form, so a run with ten observations weighs no more here
        // than a run with one.
        peptide.m_dMinutes = Median(entry.first);
        set.m_vPeptides.push_back(std::move(peptide));
    }
    // The list has an entry here: a run is registered only together with an observation, so the
    // reference holds at least one form. Starting from a real time keeps the initial 0.0 out of
    // the minimum.
    set.m_dFirstMinutes = set.m_vPeptides.front().m_dMinutes;
    set.m_dLastMinutes = set.m_vPeptides.front().m_dMinutes;
    for (const CRetentionPeptide& peptide : set.m_vPeptides) {
        set.m_dFirstMinutes = std::min(set.m_dFirstMinutes, peptide.m_dMinutes);
        set.m_dLastMinutes = std::max(set.m_dLastMinutes, peptide.m_dMinutes);
    }
    return set;
}
