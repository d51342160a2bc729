#pragma once
// The calibration step of a training: the map fitted on all out-of-fold scores (what the model file
// serves) and its expected calibration error measured on held-out proteins (each fold's peptides
// mapped by a map fitted on the other folds' out-of-fold scores only).
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "detectability/model/Calibration.h"
#include "detectability/model/CrossValidation.h"

constexpr int kCalibrationBins = 10;

class CCalibrationOutcome {
public:
    CCalibrationMap m_map;
    // Held-out probability of every digested peptide (test row).
    std::vector<double> m_vHeldOutProbabilities;
    // Over all digested peptides, the standard deviation of the folds' errors, and per run.
    double m_dError = 0.0;
    double m_dFoldSpread = 0.0;
    std::vector<double> m_vRunErrors;
    // Per run: its share identified, and the error of the held-out probabilities moved from the pooled
    // share to it (what a user who states the run's share reads).
    std::vector<double> m_vRunShares;
    std::vector<double> m_vRunErrorsAtOwnShare;
    // The in-sample error of the served map on the scores it was fitted on, for comparison.
    double m_dFittedError = 0.0;
};

CCalibrationOutcome CalibrateOutOfFold(const CPooledRuns& pooled, const CCrossValidationResult& validation, int iFolds);

// The "calibration" object of DetectabilityModelMetrics.json.
nlohmann::json CalibrationJson(const CCalibrationOutcome& calibration, const std::vector<std::string>& vRunDirectories);

// The lines the trainer writes on standard error.
std::string FormatCalibration(const CCalibrationOutcome& calibration, const std::vector<std::string>& vRunDirectories);
