#pragma once
// The retention time model. A first stage of additive retention coefficients (one per residue, end
// place, modification and length term, learnt from the user's runs), whose sum a monotone calibration
// takes to minutes: a gradient rises slowly at its start and end, and the coefficients are fitted on
// the scale the calibration straightens. Then gradient-boosted trees (XGBoost) fitted to what the
// first stage leaves, on every feature. The first stage carries most of the signal, which a few
// hundred peptides already fix; the trees add what depends on the sequence as a whole. The model file
// is JSON: the gradient it learnt, the runs, the feature names, the linear term and its calibration,
// the trees in XGBoost's own JSON format, and every unmodified peptide the runs observed with its
// median time, so that a schedule can take the observed time first.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "retention/RunAlignment.h"

class CRetentionBoostSettings {
public:
    int m_iMaxDepth = 5;
    double m_dLearningRate = 0.05;
    int m_iRounds = 300;
    double m_dSubsample = 0.8;
    double m_dColumnSample = 0.5;
    double m_dMinChildWeight = 3.0;
    int m_iMaxBin = 64;
    // The trees learn from at most this many peptides, drawn by the seed (0: all); the linear term
    // always from all. A tree learner's time grows with its rows, and past a few tens of thousands
    // of peptides the trees gain little.
    std::size_t m_iMaxTreeRows = 10000;
    // Of the feature calculator's columns, the trees see the iMaxCalculatorColumns that correlate
    // most with what the linear term leaves (on the fit's own rows; 0: all). Hundreds of amino-acid
    // index means say much the same, and the tree learner's time grows with its columns.
    int m_iMaxCalculatorColumns = 100;
    std::uint32_t m_iSeed = 0;
    int m_iThreads = 2;
};

class CRetentionRegressor {
public:
    CRetentionRegressor() = default;
    CRetentionRegressor(CRetentionRegressor&& other) noexcept;
    CRetentionRegressor& operator=(CRetentionRegressor&& other) noexcept;
    CRetentionRegressor(const CRetentionRegressor&) = delete;
    CRetentionRegressor& operator=(const CRetentionRegressor&) = delete;
    ~CRetentionRegressor();

    // Fits the model to rows of iColumnNum features (row after row; the first
    // CRetentionFeatures::kLinearColumnNum columns carry the linear term) and their times in minutes.
    // The trees see the first stage's time as one more feature. Predictions are kept within the span of the training
    // times: no peptide elutes before the first or after the last one the runs saw.
    static CRetentionRegressor Train(const std::vector<float>& vRows, int iColumnNum, const std::vector<double>& vMinutes,
                                     const CRetentionBoostSettings& settings);
    std::vector<double> Predict(const std::vector<float>& vRows) const;

    // The intercept, then one weight per linear column.
    const std::vector<double>& LinearWeights() const { return m_vLinear; }
    int ColumnNum() const { return m_iColumnNum; }
    // XGBoost's JSON text of the trees.
    std::string TreesJson() const;
    // A model from its parts; throws a tool-input CError when XGBoost rejects the trees.
    static CRetentionRegressor FromParts(std::vector<double> vLinear, CMonotoneMap calibration,
                                         std::vector<int> vTreeColumns, const std::string& strTreesJson, int iColumnNum,
                                         double dLowest, double dHighest, int iThreads);
    // The map of the linear term's value onto minutes.
    const CMonotoneMap& Calibration() const { return m_calibration; }
    // The feature columns the trees see, in order (the linear term's value follows them).
    const std::vector<int>& TreeColumns() const { return m_vTreeColumns; }
    double Lowest() const { return m_dLowest; }
    double Highest() const { return m_dHighest; }

private:
    std::vector<double> m_vLinear;
    CMonotoneMap m_calibration;
    std::vector<int> m_vTreeColumns;
    void* m_pBooster = nullptr;
    int m_iColumnNum = 0;
    double m_dLowest = 0.0;
    double m_dHighest = 0.0;
};

// Least squares of the times on the linear columns plus an intercept, with a ridge so that a residue
// no training peptide holds gets weight 0 rather than no solution, and Huber weights reweighted in
// iRobustSteps steps.
std::vector<double> FitLinearTerm(const std::vector<float>& vRows, int iColumnNum, const std::vector<double>& vMinutes,
                                  int iRobustSteps = 5);
double ApplyLinearTerm(const std::vector<double>& vLinear, const float* pRow);
// The first stage: the linear term fitted on the scale of the monotone calibration that takes its
// value to minutes (the calibration on bins of neighbouring values).
void FitFirstStage(const std::vector<float>& vRows, int iColumnNum, const std::vector<double>& vMinutes,
                   std::vector<double>& vLinear, CMonotoneMap& calibration);

class CObservedRetention {
public:
    double m_dMinutes = 0.0;
    int m_iRunNum = 0;
};

class CRetentionModel {
public:
    CRetentionRegressor m_regressor;
    std::vector<std::string> m_vFeatureNames;
    bool m_bCalculatorFeatures = false;
    double m_dFirstMinutes = 0.0;
    double m_dLastMinutes = 0.0;
    double m_dGradientMinutes = 0.0; // the gradient's length, what shares are taken of
    std::string m_strReferenceRun;
    std::vector<std::string> m_vRuns;
    std::vector<CLeftOutRun> m_vLeftOutRuns;
    // The held-out window that holds 95 % of the peptides (minutes): the default schedule window.
    double m_dDeltaT95 = 0.0;
    double m_dMeanAbsoluteError = 0.0;
    std::unordered_map<std::string, CObservedRetention> m_mapObserved;

    std::string ToJson() const;
    // Throws a tool-input CError naming strPath for a text that is no retention model of this program.
    static CRetentionModel FromJson(const std::string& strJson, const std::string& strPath, int iThreads);
    static CRetentionModel Load(const std::string& strPath, int iThreads);
};
