#pragma once
// The detectability model: gradient-boosted trees trained through XGBoost's C API, or an L2 logistic
// regression trained with LIBLINEAR and stored as XGBoost's linear booster, so that both live in
// XGBoost's own JSON model format (Python's xgboost.Booster(model_file=...) loads either) and are
// scored by the same code. Scores are probabilities of being identified.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "results/DetectabilityTableReader.h"

// Settings of the tree learner.
class CBoostSettings {
public:
    // On the bundled example these fixed settings rank as well as those chosen by nested tuning
    // (within the spread of the seeds) at a sixth of the cost.
    int m_iMaxDepth = 3;
    double m_dLearningRate = 0.2;
    int m_iRounds = 100;
    double m_dSubsample = 0.8;
    double m_dColumnSample = 0.5;
    double m_dMinChildWeight = 1.0;
    // Histogram bins per feature: the learner's cost grows with them, and a few hundred training
    // peptides do not fill more.
    int m_iMaxBin = 32;
    std::uint32_t m_iSeed = 0;
    int m_iThreads = 2;
    // XGBoost's learning objective: "binary:logistic" learns identified against not identified over
    // all peptides (scores are probabilities); "rank:ndcg" and "rank:pairwise" learn the order of the
    // peptides inside each query (one protein within one run, see CLearnerRows), the choice a user
    // makes, and score on a scale of their own.
    std::string m_strObjective = "binary:logistic";
};

// Whether the objective learns from query groups.
bool IsRankingObjective(const std::string& strObjective);

// Rows in the learner's own form. With iMaxBin > 0 the rows are kept only as the bins of each
// feature's values (what the tree learner reads: a quarter of the memory of the values, and no copy
// of them), with iMaxBin = 0 as values (what the linear learner reads). Building it costs a pass that
// sorts every feature's values: worth paying once when several fits (the depths of a tuning) use the
// same rows.
class CLearnerRows {
public:
    // pBins: binned rows whose bin edges these rows take instead of finding their own (which is the
    // costly part of the pass), so that many subsets of one table share the edges found once.
    // pQueries: each row's query (the rows of a query next to each other), what a ranking objective
    // compares rows within; every run of equal numbers becomes one of XGBoost's query groups.
    CLearnerRows(const CFeatureMatrix& rows, const std::vector<unsigned char>* pLabels, int iThreads, int iMaxBin,
                 const CLearnerRows* pBins = nullptr, const std::vector<int>* pQueries = nullptr);
    // The rows vRows of source (in that order), with pLabels and pQueries given for those rows. The
    // learner takes binned rows a batch of iBatchRows at a time, so the chosen rows are never copied
    // all at once (a fold's training rows are most of a table of hundreds of megabytes); the bins are
    // those of one batch of all rows. Without bins (iMaxBin 0) the rows are copied.
    CLearnerRows(const CFeatureMatrix& source, const std::vector<size_t>& vRows, const std::vector<unsigned char>* pLabels,
                 int iThreads, int iMaxBin, const CLearnerRows* pBins = nullptr,
                 const std::vector<int>* pQueries = nullptr, size_t iBatchRows = kBatchRows);
    static constexpr size_t kBatchRows = 4096;
    CLearnerRows(const CLearnerRows&) = delete;
    CLearnerRows& operator=(const CLearnerRows&) = delete;
    ~CLearnerRows();
    void* Get() const { return m_pHandle; }
    size_t RowNum() const { return m_iRowNum; }
    // The first row of every query group and, last, the row count, as XGBoost holds them (empty
    // without groups).
    std::vector<unsigned> QueryBoundaries() const;

private:
    void SetInfo(const std::vector<unsigned char>* pLabels, const std::vector<int>* pQueries);

    void* m_pHandle = nullptr;
    size_t m_iRowNum = 0;
};

class CDetectabilityModel {
public:
    CDetectabilityModel() = default;
    CDetectabilityModel(CDetectabilityModel&& other) noexcept;
    CDetectabilityModel& operator=(CDetectabilityModel&& other) noexcept;
    CDetectabilityModel(const CDetectabilityModel&) = delete;
    CDetectabilityModel& operator=(const CDetectabilityModel&) = delete;
    ~CDetectabilityModel();

    // Trees fitted to the rows with their labels (1 = detected).
    // With a ranking objective, pQueries gives each row's query (see CLearnerRows).
    static CDetectabilityModel TrainBoosted(const CFeatureMatrix& rows, const std::vector<unsigned char>& vLabels,
                                            const CBoostSettings& settings, const CLearnerRows* pBins = nullptr,
                                            const std::vector<int>* pQueries = nullptr);
    // The same on the rows vRows of source (vLabels and pQueries given for those rows), handed to the
    // learner a batch at a time (see CLearnerRows): the same trees as on a copy of those rows.
    static CDetectabilityModel TrainBoosted(const CFeatureMatrix& source, const std::vector<size_t>& vRows,
                                            const std::vector<unsigned char>& vLabels, const CBoostSettings& settings,
                                            const CLearnerRows* pBins = nullptr,
                                            const std::vector<int>* pQueries = nullptr);
    // The same on rows already in the learner's form (built with their labels and settings.m_iMaxBin).
    static CDetectabilityModel TrainBoosted(const CLearnerRows& rows, const CBoostSettings& settings);
    // Logistic regression on standardised values (cost C of LIBLINEAR's L2-regularised solver), its
    // weights turned back to the raw values.
    static CDetectabilityModel TrainLogistic(const CFeatureMatrix& rows, const std::vector<unsigned char>& vLabels,
                                             double dCost, int iThreads);
    // A model from the JSON text of a model file; throws CDetectabilityError when XGBoost rejects it.
    static CDetectabilityModel FromJson(const std::string& strJson, int iThreads);
    static CDetectabilityModel Load(const std::string& strPath, int iThreads);

    // Scores of the rows; iRounds > 0 uses only the first iRounds trees. Trees may score blocks of
    // rows from several threads at once (XGBoost's in-place prediction keeps its result per thread
    // and changes nothing of the model); a linear model scores one block at a time. A model loaded
    // with one thread scores a block on the calling thread alone.
    std::vector<double> Predict(const CFeatureMatrix& rows, int iRounds = 0) const;
    // The columns the model reads, a mark per column: for trees those their splits test, for any
    // other model every column. A score depends on no other column. Empty for a model that was
    // not loaded from a file (every column is read).
    const std::vector<unsigned char>& ReadColumns() const { return m_vReadColumns; }
    // For trees loaded from a file, the values their splits compare each column with (sorted, one
    // of each; empty for a column no split reads); empty for any other model.
    const std::vector<std::vector<float>>& SplitValues() const { return m_vSplitValues; }

    void SetFeatureNames(const std::vector<std::string>& vNames);
    void SetAttribute(const std::string& strKey, const std::string& strValue);
    // The attribute's value, empty when the model has none.
    std::string Attribute(const std::string& strKey) const;
    // XGBoost's JSON model text.
    std::string ToJson() const;
    // Writes the JSON text to the file; throws CDetectabilityError when it cannot be written.
    void Save(const std::string& strPath) const;
    bool IsLoaded() const { return m_pBooster != nullptr; }

private:
    void* m_pBooster = nullptr;
    int m_iThreads = 1;
    std::vector<unsigned char> m_vReadColumns;
    std::vector<std::vector<float>> m_vSplitValues;
};

// Whether rounding d to its written form (six significant digits) may change how it compares with
// one of the split values vSplits; a value far from every split scores the same unrounded. Asked
// for every value a model reads, so it is inline and without branches over the splits (a column
// has a few).
inline bool RoundingCanMatter(double d, const std::vector<float>& vSplits)
{
    const double a = std::fabs(d);
    // Zero, NaN and infinities read back as themselves.
    if (a == 0.0 || !std::isfinite(a)) {
        return false;
    }
    // Near the smallest floats a relative bound says nothing of the float a value becomes.
    if (a < 1e-30) {
        return true;
    }
    // Six significant digits move a value by at most 5e-6 of its magnitude, and a float holds it to
    // 6e-8 of it: a split value more than 2e-5 of the magnitude away compares alike with both forms.
    const double dMargin = a * 2e-5;
    bool bNear = false;
    for (const float fSplit : vSplits) {
        bNear |= std::fabs(static_cast<double>(fSplit) - d) <= dMargin;
    }
    return bNear;
}
