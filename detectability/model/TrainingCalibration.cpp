/*
 * Fits one isotonic map on all out-of-fold scores and measures how far its probabilities are from
 * the labels, both on the scores it was fitted on and on held-out folds. CalibrateOutOfFold does
 * the computing, then splits the held-out error by fold and by run. CalibrationJson and
 * FormatCalibration only read the finished outcome, for the metrics file and the console. Scores,
 * labels, groups, runs and held-out probabilities are parallel arrays with one entry per test row,
 * and the per-run vectors follow the order of the run directories.
 */
#include "detectability/model/TrainingCalibration.h"

#include <cmath>
#include <cstdio>
#include <numeric>

namespace {

// The sample standard deviation (0 for fewer than two values).
double SampleSpread(const std::vector<double>& v)
{
    // The divisor below is n - 1, which would be zero for a single value. Errors of 0.02 and 0.04
    // have mean 0.03 and squared deviations summing to 0.0002, so the spread is about 0.0141.
    if (v.size() < 2) {
        return 0.0;
    }
    const double dMean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    double dSum = 0.0;
    for (double d : v) {
        dSum += (d - dMean) * (d - dMean);
    }
    return std::sqrt(dSum / static_cast<double>(v.size() - 1));
}

} // namespace

CCalibrationOutcome CalibrateOutOfFold(const CPooledRuns& pooled, const CCrossValidationResult& validation, int iFolds)
{
    CCalibrationOutcome outcome;
    const std::vector<double>& vScores = validation.m_vModelScores;
    const std::vector<unsigned char>& vLabels = pooled.m_vTestLabels;
    outcome.m_map = FitIsotonic(vScores, vLabels);
    outcome.m_dFittedError = ExpectedCalibrationError(outcome.m_map.Probabilities(vScores), vLabels, kCalibrationBins);

    // Folds are assigned to groups, not rows, so each row finds its fold through its group. Rows
    // of one group thus share a fold and are held out together.
    std::vector<int> vFoldOfRow(vScores.size());
    for (std::size_t i = 0; i < vScores.size(); ++i) {
        vFoldOfRow[i] = validation.m_vFoldOfGroup[static_cast<std::size_t>(pooled.m_vTestGroups[i])];
    }
    // Must be filled before ErrorOf is first called, which reads these probabilities through its
    // reference capture.
    outcome.m_vHeldOutProbabilities = CrossFittedProbabilities(vScores, vLabels, vFoldOfRow, iFolds);
    outcome.m_dError = ExpectedCalibrationError(outcome.m_vHeldOutProbabilities, vLabels, kCalibrationBins);

    // The same error within each fold and each run.
    const auto ErrorOf = [&](const auto& fnKeep) {
        std::vector<double> vSome;
        std::vector<unsigned char> vSomeLabels;
        for (std::size_t i = 0; i < vScores.size(); ++i) {
            if (fnKeep(i)) {
                vSome.push_back(outcome.m_vHeldOutProbabilities[i]);
                vSomeLabels.push_back(vLabels[i]);
            }
        }
        return ExpectedCalibrationError(vSome, vSomeLabels, kCalibrationBins);
    };
    std::vector<double> vFoldErrors;
    for (int f = 0; f < iFolds; ++f) {
        const double dError = ErrorOf([&](std::size_t i) { return vFoldOfRow[i] == f; });
        // A single NaN would turn the mean and the spread into NaN, so folds without a figure are
        // left out.
        if (!std::isnan(dError)) {
            vFoldErrors.push_back(dError);
        }
    }
    outcome.m_dFoldSpread = SampleSpread(vFoldErrors);
    // Each pass appends one entry to each of the three per-run vectors, even when the figure is
    // NaN, so index r keeps matching the run directory.
    for (std::size_t r = 0; r < pooled.m_vRunDirectories.size(); ++r) {
        const auto InRun = [&](std::size_t i) { return pooled.m_vTestRuns[i] == static_cast<int>(r); };
        outcome.m_vRunErrors.push_back(ErrorOf(InRun));
        double dRows = 0.0;
        double dIdentified = 0.0;
        for (std::size_t i = 0; i < vScores.size(); ++i) {
            if (InRun(i)) {
                dRows += 1.0;
                dIdentified += vLabels[i] != 0 ? 1.0 : 0.0;
            }
        }
        // 30 identified rows of 120 give 0.25; a run without rows gives NaN instead of dividing by
        // zero.
        const double dShare = dRows > 0.0 ? dIdentified / dRows : std::nan("");
        outcome.m_vRunShares.push_back(dShare);
        // The run's held-out probabilities shifted in log-odds until they average its own share.
        std::vector<double> vRunProbabilities;
        std::vector<unsigned char> vRunLabels;
        // Labels are collected together with the probabilities so that the two stay aligned when a
        // NaN probability is skipped. dShare above still counts all rows of the run.
        for (std::size_t i = 0; i < vScores.size(); ++i) {
            if (InRun(i) && !std::isnan(outcome.m_vHeldOutProbabilities[i])) {
                vRunProbabilities.push_back(outcome.m_vHeldOutProbabilities[i]);
                vRunLabels.push_back(vLabels[i]);
            }
        }
        // Declared outside the try block because the error below is taken either way. If finding
        // the shift throws, this is still empty, and clearing the labels keeps both lengths equal.
        std::vector<double> vMoved;
        try {
            // Weights of 1.0 let each row count equally in the mean. The shift multiplies the odds
            // by one factor: with a shift of ln 2, a probability of 0.2 (odds 0.25) becomes odds
            // 0.5, about 0.333.
            const double dShift =
                LogOddsShiftForMean(vRunProbabilities, std::vector<double>(vRunProbabilities.size(), 1.0), dShare);
            for (double d : vRunProbabilities) {
                vMoved.push_back(ShiftedProbability(d, dShift));
            }
        } catch (const CDetectabilityError&) {
            // A run of one class, or held out at 0 and 1 only: no figure.
            vRunLabels.clear();
        }
        outcome.m_vRunErrorsAtOwnShare.push_back(ExpectedCalibrationError(vMoved, vRunLabels, kCalibrationBins));
    }
    return outcome;
}

namespace {

// NaN has no JSON form: a run without rows has no error.
nlohmann::json Number(double d)
{
    return std::isnan(d) ? nlohmann::json(nullptr) : nlohmann::json(d);
}

std::string Fixed(double d)
{
    // snprintf cuts off text that does not fit instead of overrunning the buffer. A NaN comes out
    // as text such as "nan", unlike the null that Number gives.
    char acBuffer[64];
    std::snprintf(acBuffer, sizeof acBuffer, "%.4f", d);
    return acBuffer;
}

} // namespace

nlohmann::json CalibrationJson(const CCalibrationOutcome& calibration, const std::vector<std::string>& vRunDirectories)
{
    nlohmann::json runs = nlohmann::json::array();
    for (std::size_t r = 0; r < calibration.m_vRunErrors.size() && r < vRunDirectories.size(); ++r) {
        nlohmann::json run = {{"directory", vRunDirectories[r]}, {"expected_calibration_error", Number(calibration.m_vRunErrors[r])}};
        // This check also covers m_vRunErrorsAtOwnShare, which has the same length because
        // CalibrateOutOfFold appends to both in the same pass.
        if (r < calibration.m_vRunShares.size()) {
            run["identified_share"] = Number(calibration.m_vRunShares[r]);
            run["expected_calibration_error_at_own_share"] = Number(calibration.m_vRunErrorsAtOwnShare[r]);
        }
        runs.push_back(run);
    }
    // The "figures" text spells out the number of bins, so it has to change together with
    // kCalibrationBins.
    return {{"method", "isotonic"},
            {"bins", kCalibrationBins},
            {"knots", calibration.m_map.m_vScores.size()},
            {"identified_share", Number(calibration.m_map.m_dIdentifiedShare)},
            {"expected_calibration_error", Number(calibration.m_dError)},
            {"fold_sd", Number(calibration.m_dFoldSpread)},
            {"fitted_expected_calibration_error", Number(calibration.m_dFittedError)},
            {"runs", runs},
            {"figures", "held-out proteins: the peptides of each fold mapped by an isotonic map fitted on the other "
                        "folds' out-of-fold scores; error over 10 equal-width bins of probability"}};
}

std::string FormatCalibration(const CCalibrationOutcome& calibration, const std::vector<std::string>& vRunDirectories)
{
    std::string strText = "Calibration (isotonic map of the out-of-fold scores, " +
                          std::to_string(calibration.m_map.m_vScores.size()) +
                          " knots): expected calibration error on held-out proteins " + Fixed(calibration.m_dError) +
                          " (fold sd " + Fixed(calibration.m_dFoldSpread) + "), on the scores it was fitted on " +
                          Fixed(calibration.m_dFittedError) + "\n";
    // With a single run the run's error is the pooled one already printed above, so run lines
    // appear only for several runs.
    if (vRunDirectories.size() > 1) {
        for (std::size_t r = 0; r < calibration.m_vRunErrors.size() && r < vRunDirectories.size(); ++r) {
            strText += "  expected calibration error on held-out proteins of " + vRunDirectories[r] + ": " +
                       Fixed(calibration.m_vRunErrors[r]);
            // The size check comes first because it guards the index in the NaN test. Without a
            // figure at its own share, a run's line ends after its plain error.
            if (r < calibration.m_vRunShares.size() && !std::isnan(calibration.m_vRunErrorsAtOwnShare[r])) {
                strText += " (" + Fixed(calibration.m_vRunErrorsAtOwnShare[r]) + " with the probabilities moved to its own "
                           "identified share " + Fixed(calibration.m_vRunShares[r]) + ")";
            }
            strText += "\n";
        }
    }
    return strText;
}
