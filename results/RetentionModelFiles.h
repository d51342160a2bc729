#pragma once
// The files of TrainRetentionModel: the model (RetentionModel.json), its held-out figures beside the
// baseline's (RetentionModelMetrics.json) and the held-out prediction of every peptide
// (RetentionPredictions.txt).
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

inline constexpr const char* kRetentionModelFileName = "RetentionModel.json";
inline constexpr const char* kRetentionMetricsFileName = "RetentionModelMetrics.json";
inline constexpr const char* kRetentionPredictionsFileName = "RetentionPredictions.txt";
// The value of the model file's "format" key.
inline constexpr const char* kRetentionModelFormat = "retention time model 2";

// How close held-out predictions come to the observed times.
class CRetentionFigures {
public:
    std::size_t m_iPeptideNum = 0;
    double m_dMeanAbsoluteError = 0.0; // minutes
    double m_dRSquared = 0.0;
    // The width of the narrowest window of prediction errors that holds 95 % of the peptides
    // (minutes).
    double m_dDeltaT95 = 0.0;
};

class CRetentionMetrics {
public:
    CRetentionFigures m_model;
    CRetentionFigures m_baseline;
    double m_dGradientMinutes = 0.0;
    int m_iFolds = 0;
    std::size_t m_iProteinGroupNum = 0;
    std::size_t m_iObservationNum = 0;
    std::string m_strReferenceRun;
    std::vector<std::string> m_vRuns;
    std::vector<std::string> m_vLeftOutRuns;
    double m_dSeconds = 0.0;
};

// The JSON text of the metrics file: each figure in minutes and, for MAE and Δt95, as a share of the
// gradient, the model's beside the baseline's.
std::string RetentionMetricsJson(const CRetentionMetrics& metrics);
// The lines the trainer prints on standard error: one per figure, model and baseline side by side.
std::string RetentionFiguresText(const CRetentionMetrics& metrics);

// One row of RetentionPredictions.txt.
class CRetentionPrediction {
public:
    std::string m_strSequence;
    int m_iGroup = 0;
    int m_iFold = 0;
    double m_dObserved = 0.0;
    double m_dPredicted = 0.0;
    double m_dBaseline = 0.0;
};

inline constexpr const char* kRetentionPredictionsHeader =
    "Sequence\tProtein group\tFold\tObserved minutes\tPredicted minutes\tBaseline minutes";

void WriteRetentionPredictions(std::ostream& os, const std::vector<CRetentionPrediction>& vRows);
// Throws a tool-input CError naming strPath and the line for a wrong header or a malformed row.
std::vector<CRetentionPrediction> ReadRetentionPredictions(std::istream& is, const std::string& strPath);
