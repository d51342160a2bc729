/*
 * Turns raw model scores into probabilities of identification through a map of knots, read as
 * straight lines between neighbours. The map is fitted to scores and labels by isotonic
 * regression, so a higher score never gets a lower probability. It travels with the model as JSON
 * text in an attribute, and its rules are checked again when it is read back. For a run with
 * another identified share, a single log-odds shift is searched by bisection and applied to the
 * knots, while their scores stay in place. Cross-fitting and the calibration error serve to judge
 * probabilities on rows their map was not fitted to.
 */
#include "detectability/model/Calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

#include "detectability/model/DetectabilityModel.h"
#include "results/DetectabilityTableReader.h"

double CCalibrationMap::Probability(double dScore) const
{
    if (m_vScores.empty() || std::isnan(dScore)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (dScore <= m_vScores.front()) {
        return m_vProbabilities.front();
    }
    if (dScore >= m_vScores.back()) {
        return m_vProbabilities.back();
    }
    // The first knot above the score; the one before it is at or below it.
    const std::size_t iUpper =
        static_cast<std::size_t>(std::upper_bound(m_vScores.begin(), m_vScores.end(), dScore) - m_vScores.begin());
    // The two end tests leave a score strictly inside the knots, so iUpper is at least 1 and still
    // a valid index. The division relies on strictly rising knot scores.
    const std::size_t iLower = iUpper - 1;
    const double dShare = (dScore - m_vScores[iLower]) / (m_vScores[iUpper] - m_vScores[iLower]);
    return m_vProbabilities[iLower] + dShare * (m_vProbabilities[iUpper] - m_vProbabilities[iLower]);
}

std::vector<double> CCalibrationMap::Probabilities(const std::vector<double>& vScores) const
{
    std::vector<double> vOut(vScores.size());
    for (std::size_t i = 0; i < vScores.size(); ++i) {
        vOut[i] = Probability(vScores[i]);
    }
    return vOut;
}

// Adds the shift to the log-odds: 0.5 moved by ln 3 (about 1.0986) becomes 0.75. The ends 0 and 1
// have no finite log-odds and come back unchanged; NaN passes both tests and stays NaN.
double ShiftedProbability(double dProbability, double dShift)
{
    if (dProbability <= 0.0 || dProbability >= 1.0) {
        return dProbability;
    }
    const double dLogOdds = std::log(dProbability / (1.0 - dProbability)) + dShift;
    return 1.0 / (1.0 + std::exp(-dLogOdds));
}

// The shift is an increasing function, so the moved probabilities keep their order and the map
// stays valid. The copy still carries the old identified share, which CalibrationForShare
// replaces.
CCalibrationMap CCalibrationMap::ShiftedLogOdds(double dShift) const
{
    CCalibrationMap shifted = *this;
    for (double& d : shifted.m_vProbabilities) {
        d = ShiftedProbability(d, dShift);
    }
    return shifted;
}

// Finds the shift at which the weighted mean of the shifted probabilities equals dShare. The mean
// never falls as the shift grows, which is what lets bisection work. Probabilities 0 and 0.5 with
// equal weights can only reach shares below 0.5, so asking for 0.6 throws.
double LogOddsShiftForMean(const std::vector<double>& vProbabilities, const std::vector<double>& vWeights, double dShare)
{
    // Written as a negated range so that a NaN share is refused too.
    if (!(dShare > 0.0 && dShare < 1.0)) {
        throw CDetectabilityError("The identified share of a run lies between 0 and 1 (exclusive).");
    }
    double dTotal = 0.0;
    for (double d : vWeights) {
        dTotal += d;
    }
    if (vProbabilities.empty() || vProbabilities.size() != vWeights.size() || !(dTotal > 0.0)) {
        throw CDetectabilityError("Moving the probabilities to an identified share needs scored peptides.");
    }
    const auto Mean = [&](double dShift) {
        double dSum = 0.0;
        for (std::size_t i = 0; i < vProbabilities.size(); ++i) {
            dSum += vWeights[i] * ShiftedProbability(vProbabilities[i], dShift);
        }
        return dSum / dTotal;
    };
    // Probabilities of 0 and 1 do not move, so a shift reaches only the shares strictly between the
    // weight at 1 and one minus the weight at 0; a shift of 40 takes any other probability to within
    // 1e-17 of its end.
    double dLow = -40.0;
    double dHigh = 40.0;
    // The bracket has to enclose the share before the search starts; otherwise the bisection would
    // close in on -40 or 40 and return that as if it were a solution.
    if (!(Mean(dLow) < dShare && dShare < Mean(dHigh))) {
        char acShare[32];
        std::snprintf(acShare, sizeof acShare, "%g", dShare);
        throw CDetectabilityError(std::string("No shift of the model's probabilities makes the scored peptides identified "
                                              "at a share of ") +
                                  acShare + ": the model holds too many of them at 0 or 1.");
    }
    // The bracket starts 80 wide and halves each time, so 47 steps bring it below 1e-12; the count
    // of 200 is only a cap. A middle whose mean is still below the share becomes the new low end.
    for (int i = 0; i < 200 && dHigh - dLow > 1e-12; ++i) {
        const double dMiddle = 0.5 * (dLow + dHigh);
        (Mean(dMiddle) < dShare ? dLow : dHigh) = dMiddle;
    }
    return 0.5 * (dLow + dHigh);
}

double CCalibrationMap::LogOddsShiftForShare(const std::vector<double>& vScores, double dShare) const
{
    if (Empty()) {
        throw CDetectabilityError("Moving the probabilities to an identified share needs a calibration map.");
    }
    // Each score's probability is a straight line between two knots, and a shift moves the knots: the
    // mean over the scores is a weighted mean of the knots' probabilities, each knot weighted by the
    // scores' shares of it.
    std::vector<double> vWeights(m_vScores.size(), 0.0);
    for (double dScore : vScores) {
        // A NaN score has no place between the knots and gets no weight. If no score is left, the
        // weights sum to zero and LogOddsShiftForMean throws.
        if (std::isnan(dScore)) {
            continue;
        }
        if (dScore <= m_vScores.front()) {
            vWeights.front() += 1.0;
        } else if (dScore >= m_vScores.back()) {
            vWeights.back() += 1.0;
        } else {
            const std::size_t iUpper =
                static_cast<std::size_t>(std::upper_bound(m_vScores.begin(), m_vScores.end(), dScore) - m_vScores.begin());
            // This dShare hides the parameter of the same name within the branch; the call after
            // the loop passes the parameter. With knots at 1 and 3, a score of 1.5 gives 0.25: the
            // lower knot gains 0.75 and the upper one 0.25, the same shares Probability uses.
            const double dShare = (dScore - m_vScores[iUpper - 1]) / (m_vScores[iUpper] - m_vScores[iUpper - 1]);
            vWeights[iUpper - 1] += 1.0 - dShare;
            vWeights[iUpper] += dShare;
        }
    }
    return LogOddsShiftForMean(m_vProbabilities, vWeights, dShare);
}

namespace {

// One block of pooled adjacent scores: its score range, its rows and identified rows.
struct SBlock {
    double m_dLow;
    double m_dHigh;
    // Counts are doubles so that Mean is a true quotient. A block is pushed only after its first
    // row is counted, so the divisor is at least 1.
    double m_dRows;
    double m_dIdentified;
    double Mean() const { return m_dIdentified / m_dRows; }
};

} // namespace

// Scores 1, 2, 3, 4 with labels 0, 1, 0, 1 show the fit: the blocks at 2 and 3 have means 1 and 0,
// so they pool to 0.5. The knots become (1, 0), (2, 0.5), (3, 0.5) and (4, 1).
CCalibrationMap FitIsotonic(const std::vector<double>& vScores, const std::vector<unsigned char>& vLabels)
{
    if (vScores.size() != vLabels.size()) {
        throw CDetectabilityError("The calibration needs one label per score.");
    }
    if (vScores.empty()) {
        throw CDetectabilityError("The calibration needs at least one scored peptide.");
    }
    // A NaN would break the ordering the sort needs, and since it does not equal itself, the loop
    // that gathers equal scores would never move past it.
    for (double d : vScores) {
        if (!std::isfinite(d)) {
            throw CDetectabilityError("The calibration met a score that is not a finite number.");
        }
    }
    // Positions are sorted instead of scores, so each score keeps its label.
    std::vector<std::size_t> vOrder(vScores.size());
    std::iota(vOrder.begin(), vOrder.end(), std::size_t{0});
    std::stable_sort(vOrder.begin(), vOrder.end(), [&](std::size_t a, std::size_t b) { return vScores[a] < vScores[b]; });
    // Pool adjacent violators: equal scores start as one block; a block whose mean is not above the
    // mean of the block before it merges with it, as often as it takes.
    std::vector<SBlock> vBlocks;
    for (std::size_t k = 0; k < vOrder.size();) {
        const double dScore = vScores[vOrder[k]];
        SBlock block{dScore, dScore, 0.0, 0.0};
        for (; k < vOrder.size() && vScores[vOrder[k]] == dScore; ++k) {
            block.m_dRows += 1.0;
            block.m_dIdentified += vLabels[vOrder[k]] != 0 ? 1.0 : 0.0;
        }
        vBlocks.push_back(block);
        // A merge lowers the mean of the earlier block, which may then violate the order with the
        // one before it, hence the loop. Equal means merge as well, so the means left over rise
        // strictly.
        while (vBlocks.size() > 1 && vBlocks[vBlocks.size() - 2].Mean() >= vBlocks.back().Mean()) {
            const SBlock last = vBlocks.back();
            vBlocks.pop_back();
            SBlock& previous = vBlocks.back();
            previous.m_dHigh = last.m_dHigh;
            previous.m_dRows += last.m_dRows;
            previous.m_dIdentified += last.m_dIdentified;
        }
    }
    CCalibrationMap map;
    const double dIdentified =
        static_cast<double>(std::count_if(vLabels.begin(), vLabels.end(), [](unsigned char c) { return c != 0; }));
    map.m_dIdentifiedShare = dIdentified / static_cast<double>(vLabels.size());
    // A pooled block gives a knot at each end, which keeps the map flat across it. A block of one
    // score gives a single knot, as two knots at the same score would make Probability divide by
    // zero.
    for (const SBlock& block : vBlocks) {
        map.m_vScores.push_back(block.m_dLow);
        map.m_vProbabilities.push_back(block.Mean());
        if (block.m_dHigh > block.m_dLow) {
            map.m_vScores.push_back(block.m_dHigh);
            map.m_vProbabilities.push_back(block.Mean());
        }
    }
    return map;
}

// Mean gap between predicted and observed identification per bin, weighted by the bin's rows. With
// 10 bins, probabilities 0.72 and 0.78 labelled 1 and 0 share a bin: the sums are 1.5 and 1, so
// the error is 0.5 / 2 = 0.25.
double ExpectedCalibrationError(const std::vector<double>& vProbabilities, const std::vector<unsigned char>& vLabels,
                                int iBins)
{
    if (vProbabilities.empty() || vProbabilities.size() != vLabels.size() || iBins < 1) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    std::vector<double> vRows(static_cast<std::size_t>(iBins), 0.0);
    std::vector<double> vProbabilitySums(vRows.size(), 0.0);
    std::vector<double> vIdentified(vRows.size(), 0.0);
    double dCounted = 0.0;
    for (std::size_t i = 0; i < vProbabilities.size(); ++i) {
        // A row without a probability (no map could be fitted for its fold) is not counted.
        if (std::isnan(vProbabilities[i])) {
            continue;
        }
        dCounted += 1.0;
        // Clamping comes before the cast to an index, because converting a negative double to an
        // unsigned type is undefined.
        const double d = std::clamp(vProbabilities[i], 0.0, 1.0);
        // Bins [0, 1/B), [1/B, 2/B), ... and the last one closed at 1.
        const std::size_t iBin = std::min(static_cast<std::size_t>(d * iBins), vRows.size() - 1);
        vRows[iBin] += 1.0;
        vProbabilitySums[iBin] += d;
        vIdentified[iBin] += vLabels[i] != 0 ? 1.0 : 0.0;
    }
    double dError = 0.0;
    for (std::size_t b = 0; b < vRows.size(); ++b) {
        if (vRows[b] > 0.0) {
            // The difference of the sums already equals the gap of the bin's means times its rows,
            // so only the total count is divided out at the end.
            dError += std::fabs(vProbabilitySums[b] - vIdentified[b]);
        }
    }
    return dCounted > 0.0 ? dError / dCounted : std::numeric_limits<double>::quiet_NaN();
}

// Gives each row the probability from a map fitted on the other folds, so its own label has no
// part in it. Labels and fold numbers must be as long as the scores, and a row whose fold is
// outside 0 to iFolds - 1 keeps its NaN.
std::vector<double> CrossFittedProbabilities(const std::vector<double>& vScores, const std::vector<unsigned char>& vLabels,
                                             const std::vector<int>& vFoldOfRow, int iFolds)
{
    std::vector<double> vOut(vScores.size(), std::numeric_limits<double>::quiet_NaN());
    for (int f = 0; f < iFolds; ++f) {
        std::vector<double> vFitScores;
        std::vector<unsigned char> vFitLabels;
        for (std::size_t i = 0; i < vScores.size(); ++i) {
            if (vFoldOfRow[i] != f) {
                vFitScores.push_back(vScores[i]);
                vFitLabels.push_back(vLabels[i]);
            }
        }
        // FitIsotonic throws on an empty list. When one fold holds all the rows, they stay NaN
        // instead, and ExpectedCalibrationError skips them.
        if (vFitScores.empty()) {
            continue;
        }
        const CCalibrationMap map = FitIsotonic(vFitScores, vFitLabels);
        for (std::size_t i = 0; i < vScores.size(); ++i) {
            if (vFoldOfRow[i] == f) {
                vOut[i] = map.Probability(vScores[i]);
            }
        }
    }
    return vOut;
}

std::string CalibrationText(const CCalibrationMap& map)
{
    nlohmann::json json = {{"method", "isotonic"}, {"scores", map.m_vScores}, {"probabilities", map.m_vProbabilities}};
    // JSON has no NaN, and CalibrationFromText refuses a share that is not a number, so an unknown
    // share is left out.
    if (std::isfinite(map.m_dIdentifiedShare)) {
        json["identified_share"] = map.m_dIdentifiedShare;
    }
    return json.dump();
}

CCalibrationMap CalibrationFromText(const std::string& strText)
{
    const std::string strWhat = "The model's calibration map (attribute \"" + std::string(kCalibrationAttribute) + "\") ";
    // With exceptions turned off, text that does not parse yields a discarded value, which the
    // next test reports as a CDetectabilityError.
    const nlohmann::json json = nlohmann::json::parse(strText, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        throw CDetectabilityError(strWhat + "is not a JSON object.");
    }
    if (json.value("method", std::string()) != "isotonic") {
        throw CDetectabilityError(strWhat + "has no method this version reads (isotonic).");
    }
    CCalibrationMap map;
    const auto Numbers = [&](const char* pKey, std::vector<double>& vOut) {
        const auto it = json.find(pKey);
        if (it == json.end() || !it->is_array()) {
            throw CDetectabilityError(strWhat + "has no list \"" + pKey + "\".");
        }
        for (const nlohmann::json& value : *it) {
            if (!value.is_number() || !std::isfinite(value.get<double>())) {
                throw CDetectabilityError(strWhat + "holds a value of \"" + pKey + "\" that is not a finite number.");
            }
            vOut.push_back(value.get<double>());
        }
    };
    Numbers("scores", map.m_vScores);
    Numbers("probabilities", map.m_vProbabilities);
    if (map.m_vScores.empty() || map.m_vScores.size() != map.m_vProbabilities.size()) {
        throw CDetectabilityError(strWhat + "needs as many probabilities as scores, and at least one.");
    }
    for (std::size_t i = 0; i < map.m_vScores.size(); ++i) {
        if (map.m_vProbabilities[i] < 0.0 || map.m_vProbabilities[i] > 1.0) {
            throw CDetectabilityError(strWhat + "holds a probability outside 0 to 1.");
        }
        // Scores must rise strictly because Probability divides by the distance between
        // neighbours. Equal probabilities are allowed, since a pooled block writes the same one
        // twice.
        if (i > 0 && (map.m_vScores[i] <= map.m_vScores[i - 1] || map.m_vProbabilities[i] < map.m_vProbabilities[i - 1])) {
            throw CDetectabilityError(strWhat + "is not increasing: its scores must rise and its probabilities never fall.");
        }
    }
    if (const auto it = json.find("identified_share"); it != json.end()) {
        if (!it->is_number() || !(it->get<double>() >= 0.0 && it->get<double>() <= 1.0)) {
            throw CDetectabilityError(strWhat + "holds an identified share that is not a number from 0 to 1.");
        }
        map.m_dIdentifiedShare = it->get<double>();
    }
    return map;
}

// An empty attribute text counts as having no calibration and gives an empty map, whereas a
// damaged text throws.
CCalibrationMap ModelCalibration(const CDetectabilityModel& model)
{
    const std::string strText = model.Attribute(kCalibrationAttribute);
    return strText.empty() ? CCalibrationMap() : CalibrationFromText(strText);
}

// Solves the shift on these scores and applies it to the knots, so the mean probability over the
// scores comes out at dShare. If the share cannot be reached, the exception leaves strNote
// untouched.
CCalibrationMap CalibrationForShare(const CCalibrationMap& map, const std::vector<double>& vScores, double dShare,
                                    std::string& strNote)
{
    const double dShift = map.LogOddsShiftForShare(vScores, dShare);
    CCalibrationMap moved = map.ShiftedLogOdds(dShift);
    moved.m_dIdentifiedShare = dShare;
    const auto Fixed = [](const char* pFormat, double d) {
        char acBuffer[48];
        std::snprintf(acBuffer, sizeof acBuffer, pFormat, d);
        return std::string(acBuffer);
    };
    strNote = "Probabilities moved to a run that identifies " + Fixed("%.1f %%", 100.0 * dShare) + " of the " +
              std::to_string(vScores.size()) + " scored peptides" +
              (std::isnan(map.m_dIdentifiedShare) ? std::string()
                                                  : " (the training runs identified " +
                                                        Fixed("%.1f %%", 100.0 * map.m_dIdentifiedShare) + " of theirs)") +
              ": log-odds shifted by " + Fixed("%+.3f", dShift) + "\n";
    return moved;
}

// Stores the text under the key ModelCalibration reads. The map needs at least one knot, or
// reading it back will throw.
void SetModelCalibration(CDetectabilityModel& model, const CCalibrationMap& map)
{
    model.SetAttribute(kCalibrationAttribute, CalibrationText(map));
}
