#pragma once
// From a ranking score to the probability that a peptide is identified in a run like the training
// runs. A ranking objective scores on a scale of its own, and even a binary one is rarely calibrated
// after the training rows were drawn; what a user reads as "how likely is this peptide seen" is the
// share of identified peptides among those scored alike. The map is fitted on the out-of-fold scores
// of the training (every score from a model that never saw the peptide's protein) by isotonic
// regression: the non-decreasing step function closest to the labels in squared error (pool adjacent
// violators), its steps joined by straight lines so that the probability keeps the scores' order.
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class CDetectabilityModel;

class CCalibrationMap {
public:
    // Knots in ascending score order, the probabilities non-decreasing: each pooled block of equal
    // fitted value contributes its lowest and its highest score (one knot when they are equal).
    std::vector<double> m_vScores;
    std::vector<double> m_vProbabilities;
    // The share identified among the peptides the map was fitted on (the training runs' depth: how much
    // of their digest they identified); NaN for a map stored before maps held it.
    double m_dIdentifiedShare = std::numeric_limits<double>::quiet_NaN();

    bool Empty() const { return m_vScores.empty(); }
    // The probability of a score: a knot's own value at a knot, a straight line between two knots, the
    // end values beyond the ends. NaN for a NaN score or an empty map.
    double Probability(double dScore) const;
    std::vector<double> Probabilities(const std::vector<double>& vScores) const;
    // The map with every knot's log-odds shifted by dShift: the probabilities of a run that identifies
    // more (dShift > 0) or less of its digest; a knot at 0 or 1 stays there.
    CCalibrationMap ShiftedLogOdds(double dShift) const;
    // The shift of the log-odds under which the mean probability of the scores is dShare: the map moved
    // to a run that identifies dShare of the digest the scores come from. It holds when the run differs
    // from the training runs in how much of its digest it identifies, not in which peptides it prefers.
    // Throws CDetectabilityError for a share outside (0, 1), no scores, an empty map, or a share no
    // shift reaches (the scores all lie on knots at 0 or 1).
    double LogOddsShiftForShare(const std::vector<double>& vScores, double dShare) const;
};

// A probability with its log-odds shifted by dShift (0 and 1 stay).
double ShiftedProbability(double dProbability, double dShift);

// The shift of the log-odds under which the weighted mean of the probabilities is dShare (bisection;
// the mean rises with the shift). Throws CDetectabilityError as LogOddsShiftForShare.
double LogOddsShiftForMean(const std::vector<double>& vProbabilities, const std::vector<double>& vWeights, double dShare);

// The isotonic map of the labels (1 = identified) on the scores. Equal scores share one fitted value.
// Throws CDetectabilityError when the sizes differ, nothing is given or a score is not finite.
CCalibrationMap FitIsotonic(const std::vector<double>& vScores, const std::vector<unsigned char>& vLabels);

// The expected calibration error of the probabilities: the rows cut into iBins equal-width bins of
// probability, the mean over the rows of |mean probability - share identified| of their bin. Rows
// whose probability is NaN are not counted; NaN when no row is.
double ExpectedCalibrationError(const std::vector<double>& vProbabilities, const std::vector<unsigned char>& vLabels,
                                int iBins = 10);

// Probabilities of held-out proteins: each row's probability from a map fitted on the rows of the
// other folds only (vFoldOfRow: each row's fold, below iFolds). A fold whose other folds hold a single
// class gets the other folds' share identified; the rows of a fold that is the only one with rows
// get NaN (no other fold to fit on).
std::vector<double> CrossFittedProbabilities(const std::vector<double>& vScores, const std::vector<unsigned char>& vLabels,
                                             const std::vector<int>& vFoldOfRow, int iFolds);

// The map as the model file stores it (the attribute kCalibrationAttribute) and back; the text of
// a map that is not one (knots out of order, probabilities outside [0, 1] or decreasing, a share
// outside [0, 1]) throws CDetectabilityError. The share is written when the map has one.
constexpr const char* kCalibrationAttribute = "calibration";
std::string CalibrationText(const CCalibrationMap& map);
CCalibrationMap CalibrationFromText(const std::string& strText);

// The map stored in the model; empty for a model trained before models held one.
CCalibrationMap ModelCalibration(const CDetectabilityModel& model);
// The map moved to a run that identifies dShare of the digest whose scores vScores are
// (LogOddsShiftForShare), and the line that says so for standard error.
CCalibrationMap CalibrationForShare(const CCalibrationMap& map, const std::vector<double>& vScores, double dShare,
                                    std::string& strNote);
void SetModelCalibration(CDetectabilityModel& model, const CCalibrationMap& map);
