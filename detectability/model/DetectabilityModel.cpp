/*
 * Trains, loads, scores and saves peptide detectability models through XGBoost's C interface,
 * turning the library's failures into exceptions. Training rows become a matrix held by
 * CLearnerRows, binned or plain, with labels and query groups attached; CDetectabilityModel owns
 * the booster grown on it. The logistic model is fitted by the program's own trainer and its
 * weights are written into the JSON text of a linear booster, so both kinds share the same scoring
 * and saving methods. FromJson also records which columns and split values the text uses and runs
 * one prediction, so that threads can score the model at once afterwards.
 */
#include "detectability/model/DetectabilityModel.h"

#include <xgboost/c_api.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <mutex>
#include <new>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/Text.h"
#include "common/LogisticRegression.h"
#include "common/OutputFile.h"
#include "detectability/model/TreeBoosterParameters.h"
#include "features/FeatureCalculator.h"
#include "features/FeatureNames.h"

namespace {

// XGBoost's own message without its location prefix and the stack trace it appends: the first line
// says what is wrong, the rest is for its developers.
std::string LibraryMessage()
{
    std::string strMessage = XGBGetLastError();
    // Without a line break, find gives npos and substr keeps the whole text.
    strMessage = strMessage.substr(0, strMessage.find('\n'));
    // "[12:00:00] /path/file.cc:123: what" -> "what"
    if (!strMessage.empty() && strMessage.front() == '[') {
        // The search for the message starts after the bracket, past the colons of the time. The
        // colon before the source line number has no space after it, so the first ": " found is
        // the one that ends the location.
        const size_t iSource = strMessage.find("] ");
        const size_t iWhat = iSource == std::string::npos ? std::string::npos : strMessage.find(": ", iSource + 2);
        if (iWhat != std::string::npos) {
            strMessage = strMessage.substr(iWhat + 2);
        }
    }
    return strMessage;
}

// Turns a non-zero return code of the C interface into an exception, strWhat first and the
// library's reason after it. The reason is the calling thread's last XGBoost error, so the check
// belongs on the thread that made the call.
void Check(int iResult, const std::string& strWhat)
{
    if (iResult != 0) {
        const std::string strMessage = LibraryMessage();
        // Memory that ran out inside XGBoost comes back as text; it ends the tool as it ends the run.
        if (strMessage.find("std::bad_alloc") != std::string::npos) {
            throw std::bad_alloc();
        }
        throw CDetectabilityError(strWhat + ": " + strMessage);
    }
}

// The names that model files of earlier versions record for the same values, one a column: such a
// model still loads, as its columns mean what they meant.
std::vector<std::string> EarlierFeatureNames()
{
    static const char* const kResidues = "ACDEFGHIKLMNPQRSTVWY";
    std::vector<std::string> vNames = {"length", "missed_cleavages", "mass"};
    for (int a = 0; a < 20; ++a) {
        vNames.push_back(std::string("composition_") + kResidues[a]);
    }
    // With 3 leading names and 20 compositions before them, the index means start at position 23.
    // FeatureNamesProblem compares by position, so the order of this list is part of the model
    // format, and the list must be at least as long as the program's columns.
    for (int r = 1; r <= CFeatureCalculator::kAAIndexNum; ++r) {
        vNames.push_back("aaindex_" + std::to_string(r));
    }
    for (const char* pName : {"net_charge",
                              "nonpolar_residues",
                              "polar_residues",
                              "polar_uncharged_residues",
                              "charged_residues",
                              "basic_residues",
                              "uncharged_residues",
                              "fraction_MILKRFYW",
                              "fraction_CPTDNAGS",
                              "mean_residue_mass",
                              "composition_entropy",
                              "window_flexibility",
                              "hydrophobic_moment_100",
                              "hydrophobic_moment_160",
                              "hydrophobic_moment_120",
                              "profile_probability",
                              "profile_score_1",
                              "profile_score_2",
                              "profile_score_3",
                              "profile_score_4",
                              "cleavage_probability"}) {
        vNames.push_back(pName);
    }
    return vNames;
}

// The name the feature iColumn has in this program, for messages: an index mean is named by the
// accession of the index table the features are computed with.
std::string CurrentNameText(int iColumn)
{
    // The index means fill the columns from kPosAAIndexMeans up to, but not including,
    // kPosNetCharge. Their real names depend on the index table, which is not at hand here, so the
    // message shows a pattern in place of an accession.
    const bool bIndexMean = iColumn >= CFeatureCalculator::kPosAAIndexMeans && iColumn < CFeatureCalculator::kPosNetCharge;
    return bIndexMean ? "AAindex_<accession>_mean" : DetectabilityValueNames(std::vector<std::string>())[iColumn];
}

// Why the recorded feature names are not those of this program's columns; empty when they are. A
// model names its columns in one vocabulary: this program's, or that of earlier versions.
std::string FeatureNamesProblem(const nlohmann::json& names)
{
    const std::vector<std::string> vEarlier = EarlierFeatureNames();
    // The first name alone picks the vocabulary for the whole list, so a file that mixes the two
    // is refused at the first column whose name belongs to the other. The caller must pass a
    // non-empty array, as names[0] is read unchecked.
    const bool bEarlier = names[0].is_string() && names[0].get<std::string>() == vEarlier[0];
    const int iColumnNum = kDetectabilityRowValueNum;
    for (int i = 0; i < iColumnNum; ++i) {
        const size_t iName = static_cast<size_t>(i);
        const bool bString = iName < names.size() && names[iName].is_string();
        const std::string strName = bString ? names[iName].get<std::string>() : std::string();
        const bool bKnown = bString && (bEarlier ? strName == vEarlier[iName] : IsDetectabilityValueName(i, strName));
        // The message counts features from 1: a mismatch at index 4 is reported as feature 5. A
        // list that ends early is caught here too, as "missing" at the first absent position.
        if (!bKnown) {
            return "its feature " + std::to_string(i + 1) + " is " +
                   (iName < names.size() ? names[iName].dump() : std::string("missing")) +
                   " where this program computes \"" + (bEarlier ? vEarlier[iName] : CurrentNameText(i)) + "\"";
        }
    }
    // The loop has already refused a list that is too short, so what is left to catch here is
    // extra names after the known ones.
    if (names.size() != static_cast<size_t>(iColumnNum)) {
        return "it names " + std::to_string(names.size()) + " features where this program computes " +
               std::to_string(iColumnNum);
    }
    return "";
}

// What makes a file no model of this program, found before XGBoost reads it: not JSON, not XGBoost's
// layout, another number of features or other feature names than the program computes. Empty when
// none of these holds.
std::string ModelTextProblem(const std::string& strJson)
{
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(strJson);
    } catch (const nlohmann::json::exception& e) {
        const std::string strWhat = e.what();
        // The JSON library starts its text with a bracketed error id and a space; the cut after
        // the first space drops the id. With no space in the text, npos + 1 wraps to 0 and the
        // whole text stays.
        return "it is not JSON text (" + strWhat.substr(strWhat.find(' ') + 1) + ")";
    }
    const auto itLearner = json.is_object() ? json.find("learner") : json.end();
    if (itLearner == json.end() || !itLearner->is_object()) {
        return "it holds no \"learner\" object, so it is no model file of XGBoost";
    }
    const nlohmann::json& learner = *itLearner;
    const auto itParam = learner.find("learner_model_param");
    if (itParam == learner.end() || !itParam->is_object() || !itParam->contains("num_feature") ||
        !(*itParam)["num_feature"].is_string()) {
        return "it gives no feature count (learner_model_param.num_feature)";
    }
    const std::string strFeatureNum = (*itParam)["num_feature"].get<std::string>();
    // XGBoost writes the count as a JSON string, so the texts are compared and no number has to be
    // parsed from a damaged file.
    if (strFeatureNum != std::to_string(CFeatureMatrix::kColumnNum)) {
        return "it expects " + strFeatureNum + " features per peptide where this program computes " +
               std::to_string(CFeatureMatrix::kColumnNum) + " (it was trained for another program or version)";
    }
    const auto itNames = learner.find("feature_names");
    // Names are optional: a model without them is accepted on its feature count alone. Skipping an
    // empty array also keeps FeatureNamesProblem's read of names[0] valid.
    if (itNames != learner.end() && itNames->is_array() && !itNames->empty()) {
        return FeatureNamesProblem(*itNames);
    }
    return "";
}

// Sets one booster parameter, passed as text. XGBoost applies its parameters when it configures
// the booster, so a value accepted here can still be refused at the first training round.
void SetParam(BoosterHandle pBooster, const char* pName, const std::string& strValue)
{
    Check(XGBoosterSetParam(pBooster, pName, strValue.c_str()), std::string("XGBoost rejected ") + pName);
}

// Makes a booster with the settings that the tree and the linear model share. The matrix is handed
// over at creation, which tells XGBoost the number of features. The caller takes over the handle
// and must free it.
BoosterHandle CreateBooster(const CLearnerRows& matrix, int iThreads)
{
    BoosterHandle pBooster = nullptr;
    const DMatrixHandle aMatrices[1] = {matrix.Get()};
    Check(XGBoosterCreate(aMatrices, 1, &pBooster), "XGBoost could not create a model");
    SetParam(pBooster, "nthread", std::to_string(iThreads));
    SetParam(pBooster, "objective", "binary:logistic");
    // Under binary:logistic a base score of 0.5 is a starting margin of log(0.5 / 0.5) = 0. The
    // linear model relies on that: its bias is then the whole constant term, with nothing
    // estimated from the labels added to it.
    SetParam(pBooster, "base_score", "0.5");
    SetParam(pBooster, "verbosity", "0");
    return pBooster;
}

} // namespace

namespace {

// The columns a model's text says it reads, and for trees the values their splits compare each
// column with (sorted, one of each): every column and no values for any other booster or a layout
// not recognised.
void ReadColumnsOf(const std::string& strJson, std::vector<unsigned char>& vRead, std::vector<std::vector<float>>& vSplits)
{
    // The cautious answer is set first: all columns read, no split values. The early returns below
    // simply leave it standing, so a layout that is not understood never makes a column look
    // unused.
    vRead.assign(CFeatureMatrix::kColumnNum, 1);
    vSplits.clear();
    const nlohmann::json json = nlohmann::json::parse(strJson, nullptr, false);
    if (json.is_discarded()) {
        return;
    }
    try {
        const nlohmann::json& booster = json.at("learner").at("gradient_booster");
        if (booster.at("name") != "gbtree") {
            return;
        }
        std::vector<unsigned char> vSplit(CFeatureMatrix::kColumnNum, 0);
        std::vector<std::vector<float>> vValues(CFeatureMatrix::kColumnNum);
        for (const nlohmann::json& tree : booster.at("model").at("trees")) {
            const nlohmann::json& columns = tree.at("split_indices");
            const nlohmann::json& conditions = tree.at("split_conditions");
            const nlohmann::json& lefts = tree.at("left_children");
            // The three arrays run in parallel, one entry per tree node, so differing lengths mean
            // a layout this code cannot read.
            if (columns.size() != lefts.size() || conditions.size() != lefts.size()) {
                return;
            }
            for (size_t i = 0; i < lefts.size(); ++i) {
                // A leaf (no left child) tests nothing.
                if (lefts[i].get<long long>() == -1) {
                    continue;
                }
                const long long iColumn = columns[i].get<long long>();
                if (iColumn < 0 || static_cast<size_t>(iColumn) >= vSplit.size()) {
                    return;
                }
                // The column counts as read as soon as one node of one tree splits on it; its
                // threshold is kept beside it for the sorted list.
                vSplit[static_cast<size_t>(iColumn)] = 1;
                vValues[static_cast<size_t>(iColumn)].push_back(conditions[i].get<float>());
            }
        }
        // Trees often reuse a threshold. Sorting brings equal values together, which std::unique
        // needs: 0.5, 0.2, 0.5 becomes 0.2, 0.5.
        for (std::vector<float>& vColumn : vValues) {
            std::sort(vColumn.begin(), vColumn.end());
            vColumn.erase(std::unique(vColumn.begin(), vColumn.end()), vColumn.end());
        }
        // The results are handed over only after all trees were read, so the caller does not get
        // the columns of half a model.
        vRead = std::move(vSplit);
        vSplits = std::move(vValues);
    } catch (const nlohmann::json::exception&) {
        vRead.assign(CFeatureMatrix::kColumnNum, 1);
        vSplits.clear();
    }
}

// XGBoost's description of a block of rows in memory (its "array interface").
std::string ArrayInterface(const CFeatureMatrix& rows)
{
    // The text carries the address of the values, not the values: the matrix must stay alive and
    // must not be resized until XGBoost has read it. The "true" marks the memory as read-only, and
    // "<f4" says little-endian 4-byte floats.
    return "{\"data\": [" + std::to_string(reinterpret_cast<std::uintptr_t>(rows.m_vValues.data())) +
           ", true], \"shape\": [" + std::to_string(rows.RowNum()) + ", " + std::to_string(CFeatureMatrix::kColumnNum) +
           "], \"typestr\": \"<f4\", \"version\": 3}";
}

// The batches of rows that XGBoost's binned matrix reads through its iterator callbacks: the whole
// matrix at once, or the chosen rows of a table copied a batch at a time into one buffer.
class CRowBatch {
public:
    CRowBatch(const CFeatureMatrix& rows, DMatrixHandle proxy) : m_pSource(&rows), m_proxy(proxy) {}
    // The source and the row numbers are kept as pointers, so both must outlive the batch. A batch
    // size of 0 is raised to 1, since with 0 rows a call m_iNext would not advance and the
    // iteration would not end.
    CRowBatch(const CFeatureMatrix& source, const std::vector<size_t>& vRows, size_t iBatchRows, DMatrixHandle proxy)
        : m_pSource(&source), m_pRows(&vRows), m_iBatchRows(std::max<size_t>(iBatchRows, 1)), m_proxy(proxy)
    {
    }
    // XGBoost reads the data in more than one pass and calls this to start again from the first
    // batch.
    static void Reset(DataIterHandle pSelf) { static_cast<CRowBatch*>(pSelf)->m_iNext = 0; }
    static int Next(DataIterHandle pSelf) { return static_cast<CRowBatch*>(pSelf)->GiveNext(); }

private:
    int GiveNext()
    {
        // Without row numbers there is a single batch, and m_iNext serves as a flag: 0 before the
        // matrix was given, 1 after. Returning 0 tells XGBoost that the pass is over.
        if (m_pRows == nullptr) {
            if (m_iNext > 0) {
                return 0;
            }
            m_iNext = 1;
            m_strInterface = ArrayInterface(*m_pSource);
        } else {
            if (m_iNext >= m_pRows->size()) {
                return 0;
            }
            // The last batch may be shorter. With 10 chosen rows and batches of 4, the calls give
            // rows 0-3, 4-7 and 8-9 of the choice, and the fourth call ends the pass.
            const size_t iEnd = std::min(m_pRows->size(), m_iNext + m_iBatchRows);
            m_buffer.m_vValues.resize((iEnd - m_iNext) * CFeatureMatrix::kColumnNum);
            for (size_t i = m_iNext; i < iEnd; ++i) {
                std::copy_n(m_pSource->Row((*m_pRows)[i]), CFeatureMatrix::kColumnNum,
                            m_buffer.m_vValues.begin() + static_cast<std::ptrdiff_t>((i - m_iNext) * CFeatureMatrix::kColumnNum));
            }
            m_iNext = iEnd;
            // Described anew for each batch, as resizing the buffer can move it and the last batch
            // can have fewer rows.
            m_strInterface = ArrayInterface(m_buffer);
        }
        return XGProxyDMatrixSetDataDense(m_proxy, m_strInterface.c_str()) == 0 ? 1 : 0;
    }

    const CFeatureMatrix* m_pSource;
    const std::vector<size_t>* m_pRows = nullptr;
    size_t m_iBatchRows = 0;
    DMatrixHandle m_proxy;
    // Buffer and description are members because XGBoost reads the values after Next has returned;
    // locals would be gone by then. Reusing the buffer also limits the extra memory to about one
    // batch.
    CFeatureMatrix m_buffer;
    std::string m_strInterface;
    size_t m_iNext = 0;
};

// Builds a quantile matrix, which keeps the bin of each value in place of the value. With a
// reference matrix the bin edges are taken from it; with null they are found in these rows. This
// call takes over the proxy and frees it.
DMatrixHandle BinnedMatrix(CRowBatch& batch, DMatrixHandle proxy, int iThreads, int iMaxBin, DMatrixHandle reference)
{
    const std::string strConfig =
        "{\"missing\": NaN, \"nthread\": " + std::to_string(iThreads) + ", \"max_bin\": " + std::to_string(iMaxBin) + "}";
    DMatrixHandle handle = nullptr;
    const int iResult = XGQuantileDMatrixCreateFromCallback(&batch, proxy, reference, CRowBatch::Reset, CRowBatch::Next,
                                                            strConfig.c_str(), &handle);
    // Freed before the result is checked, so the proxy is released on failure as well.
    XGDMatrixFree(proxy);
    Check(iResult, "XGBoost could not build its matrix");
    return handle;
}

// The form for a whole matrix: it makes the proxy and a one-batch iterator, then leaves the work
// and the freeing of the proxy to the function above.
DMatrixHandle BinnedMatrix(const CFeatureMatrix& rows, int iThreads, int iMaxBin, DMatrixHandle reference)
{
    DMatrixHandle proxy = nullptr;
    Check(XGProxyDMatrixCreate(&proxy), "XGBoost could not build its matrix");
    CRowBatch batch(rows, proxy);
    return BinnedMatrix(batch, proxy, iThreads, iMaxBin, reference);
}

} // namespace

// NaN marks a missing value (a feature without an index value).
CLearnerRows::CLearnerRows(const CFeatureMatrix& rows, const std::vector<unsigned char>* pLabels, int iThreads, int iMaxBin,
                           const CLearnerRows* pBins, const std::vector<int>* pQueries)
    : m_iRowNum(rows.RowNum())
{
    DMatrixHandle handle = nullptr;
    // A positive iMaxBin gives a binned matrix for the tree learner; 0 gives a plain one that
    // holds the values themselves, in which case pBins is ignored.
    if (iMaxBin > 0) {
        handle = BinnedMatrix(rows, iThreads, iMaxBin, pBins != nullptr ? pBins->Get() : nullptr);
    } else {
        Check(XGDMatrixCreateFromMat_omp(rows.m_vValues.data(), rows.RowNum(), CFeatureMatrix::kColumnNum,
                                         std::numeric_limits<float>::quiet_NaN(), &handle, iThreads),
              "XGBoost could not build its matrix");
    }
    m_pHandle = handle;
    SetInfo(pLabels, pQueries);
}

// Does the same for chosen rows of a larger table. In the binned case the rows are copied a batch
// at a time, so that no second full table is held beside the source. vLabels and queries are given
// per chosen row, in the order of vRows, not by source row number.
CLearnerRows::CLearnerRows(const CFeatureMatrix& source, const std::vector<size_t>& vRows,
                           const std::vector<unsigned char>* pLabels, int iThreads, int iMaxBin, const CLearnerRows* pBins,
                           const std::vector<int>* pQueries, size_t iBatchRows)
    : m_iRowNum(vRows.size())
{
    DMatrixHandle handle = nullptr;
    if (iMaxBin > 0 && !vRows.empty()) {
        DMatrixHandle proxy = nullptr;
        Check(XGProxyDMatrixCreate(&proxy), "XGBoost could not build its matrix");
        CRowBatch batch(source, vRows, iBatchRows, proxy);
        handle = BinnedMatrix(batch, proxy, iThreads, iMaxBin, pBins != nullptr ? pBins->Get() : nullptr);
    } else {
        // A plain matrix needs its rows in one block, so they are copied out together. An empty
        // choice comes here too: the batch iterator would end without giving a batch, while the
        // whole-matrix form still hands over one block with no rows.
        const CFeatureMatrix rows = source.Select(vRows);
        if (iMaxBin > 0) {
            handle = BinnedMatrix(rows, iThreads, iMaxBin, pBins != nullptr ? pBins->Get() : nullptr);
        } else {
            Check(XGDMatrixCreateFromMat_omp(rows.m_vValues.data(), rows.RowNum(), CFeatureMatrix::kColumnNum,
                                             std::numeric_limits<float>::quiet_NaN(), &handle, iThreads),
                  "XGBoost could not build its matrix");
        }
    }
    m_pHandle = handle;
    SetInfo(pLabels, pQueries);
}

// Attaches labels and query groups to the finished matrix; a null pointer leaves that part out.
// The constructors call it last, once m_pHandle is set.
void CLearnerRows::SetInfo(const std::vector<unsigned char>* pLabels, const std::vector<int>* pQueries)
{
    DMatrixHandle handle = m_pHandle;
    if (pLabels != nullptr) {
        const std::vector<float> vLabels(pLabels->begin(), pLabels->end());
        if (XGDMatrixSetFloatInfo(handle, "label", vLabels.data(), vLabels.size()) != 0) {
            // The text is copied before the matrix is freed. The freeing has to happen here
            // because the destructor does not run for an object whose constructor throws.
            const std::string strError = XGBGetLastError();
            XGDMatrixFree(handle);
            m_pHandle = nullptr;
            throw CDetectabilityError("XGBoost could not take the labels: " + strError);
        }
    }
    // XGBoost takes group sizes, not query numbers: the queries 4, 4, 7, 7, 7 become the sizes 2,
    // 3. Only neighbours are compared, so the rows of a query must lie together; a query number
    // that came back later would start a second group.
    if (pQueries != nullptr) {
        std::vector<unsigned> vSizes;
        for (size_t i = 0; i < pQueries->size(); ++i) {
            if (i == 0 || (*pQueries)[i] != (*pQueries)[i - 1]) {
                vSizes.push_back(0);
            }
            ++vSizes.back();
        }
        if (XGDMatrixSetUIntInfo(handle, "group", vSizes.data(), vSizes.size()) != 0) {
            const std::string strError = XGBGetLastError();
            XGDMatrixFree(handle);
            m_pHandle = nullptr;
            throw CDetectabilityError("XGBoost could not take the query groups: " + strError);
        }
    }
}

// Gives the groups as running offsets, the form XGBoost stores them in: the sizes 2 and 3 come
// back as 0, 2, 5. The array belongs to the matrix and is therefore copied.
std::vector<unsigned> CLearnerRows::QueryBoundaries() const
{
    bst_ulong iLength = 0;
    const unsigned* pBoundaries = nullptr;
    Check(XGDMatrixGetUIntInfo(m_pHandle, "group_ptr", &iLength, &pBoundaries), "XGBoost could not give its groups");
    return std::vector<unsigned>(pBoundaries, pBoundaries + iLength);
}

bool IsRankingObjective(const std::string& strObjective)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "rank:ndcg" passes, "binary:logistic" does not.
    return strObjective.rfind("rank:", 0) == 0;
}

CLearnerRows::~CLearnerRows()
{
    XGDMatrixFree(m_pHandle);
}

CDetectabilityModel::CDetectabilityModel(CDetectabilityModel&& other) noexcept
    : m_pBooster(other.m_pBooster), m_iThreads(other.m_iThreads), m_vReadColumns(std::move(other.m_vReadColumns)),
      m_vSplitValues(std::move(other.m_vSplitValues))
{
    // The booster has one owner. Clearing the source's pointer keeps its destructor from freeing
    // the booster a second time.
    other.m_pBooster = nullptr;
}

CDetectabilityModel& CDetectabilityModel::operator=(CDetectabilityModel&& other) noexcept
{
    // Without this test a self-assignment would free the booster and then keep the pointer to it.
    // The model's own booster is released before the other's is taken over.
    if (this != &other) {
        if (m_pBooster != nullptr) {
            XGBoosterFree(m_pBooster);
        }
        m_pBooster = other.m_pBooster;
        m_iThreads = other.m_iThreads;
        m_vReadColumns = std::move(other.m_vReadColumns);
        m_vSplitValues = std::move(other.m_vSplitValues);
        other.m_pBooster = nullptr;
    }
    return *this;
}

CDetectabilityModel::~CDetectabilityModel()
{
    // The pointer is null after a move, and then there is nothing to free.
    if (m_pBooster != nullptr) {
        XGBoosterFree(m_pBooster);
    }
}

// Builds the matrix for this one fit and drops it afterwards. To train several models on the same
// rows, build a CLearnerRows once and call the overload that takes it.
CDetectabilityModel CDetectabilityModel::TrainBoosted(const CFeatureMatrix& rows, const std::vector<unsigned char>& vLabels,
                                                      const CBoostSettings& settings, const CLearnerRows* pBins,
                                                      const std::vector<int>* pQueries)
{
    const CLearnerRows matrix(rows, &vLabels, settings.m_iThreads, settings.m_iMaxBin, pBins, pQueries);
    return TrainBoosted(matrix, settings);
}

CDetectabilityModel CDetectabilityModel::TrainBoosted(const CFeatureMatrix& source, const std::vector<size_t>& vRows,
                                                      const std::vector<unsigned char>& vLabels,
                                                      const CBoostSettings& settings, const CLearnerRows* pBins,
                                                      const std::vector<int>* pQueries)
{
    const CLearnerRows matrix(source, vRows, &vLabels, settings.m_iThreads, settings.m_iMaxBin, pBins, pQueries);
    return TrainBoosted(matrix, settings);
}

// The overloads above end here. The matrix must already hold labels, and query groups for a
// ranking objective. The columns read and the split values are not filled in by training; FromJson
// is what derives them.
CDetectabilityModel CDetectabilityModel::TrainBoosted(const CLearnerRows& matrix, const CBoostSettings& settings)
{
    CDetectabilityModel model;
    model.m_iThreads = settings.m_iThreads;
    model.m_pBooster = CreateBooster(matrix, settings.m_iThreads);
    // Replaces the binary:logistic that CreateBooster has set, and must come before the first
    // round.
    SetParam(model.m_pBooster, "objective", settings.m_strObjective);
    SetTreeBoosterParameters(
        settings, [&](const char* pName, const std::string& strValue) { SetParam(model.m_pBooster, pName, strValue); });
    // One boosting round per pass, continuing from the trees grown so far; with 0 rounds the model
    // stays without trees.
    for (int iRound = 0; iRound < settings.m_iRounds; ++iRound) {
        Check(XGBoosterUpdateOneIter(model.m_pBooster, iRound, matrix.Get()), "XGBoost failed to train");
    }
    return model;
}

CDetectabilityModel CDetectabilityModel::TrainLogistic(const CFeatureMatrix& rows, const std::vector<unsigned char>& vLabels,
                                                       double dCost, int iThreads)
{
    // Standardise every column on these rows (a missing value counts as the column mean), so that one
    // cost suits features measured in daltons and in fractions alike.
    const size_t iRowNum = rows.RowNum();
    // The mean has to be finished before the spread is summed, hence two passes over the rows.
    // Both skip values that are not finite and divide by the column's own count, not by the number
    // of rows.
    const size_t iColumnNum = CFeatureMatrix::kColumnNum;
    std::vector<double> vMean(iColumnNum, 0.0);
    std::vector<double> vScale(iColumnNum, 0.0);
    std::vector<size_t> vCount(iColumnNum, 0);
    for (size_t i = 0; i < iRowNum; ++i) {
        for (size_t j = 0; j < iColumnNum; ++j) {
            const double d = rows.Row(i)[j];
            if (std::isfinite(d)) {
                vMean[j] += d;
                ++vCount[j];
            }
        }
    }
    for (size_t j = 0; j < iColumnNum; ++j) {
        vMean[j] = vCount[j] > 0 ? vMean[j] / static_cast<double>(vCount[j]) : 0.0;
    }
    for (size_t i = 0; i < iRowNum; ++i) {
        for (size_t j = 0; j < iColumnNum; ++j) {
            const double d = rows.Row(i)[j];
            if (std::isfinite(d)) {
                vScale[j] += (d - vMean[j]) * (d - vMean[j]);
            }
        }
    }
    for (size_t j = 0; j < iColumnNum; ++j) {
        // The sample standard deviation divides by n - 1, so a column with fewer than two finite
        // values gets 0 and is treated like a constant one.
        const double dSd = vCount[j] > 1 ? std::sqrt(vScale[j] / static_cast<double>(vCount[j] - 1)) : 0.0;
        // A constant column carries nothing; its weight stays 0.
        vScale[j] = dSd > 0.0 ? 1.0 / dSd : 0.0;
    }

    // The non-zero standardised values of each row; the trainer adds the bias.
    CLogisticRows logisticRows(static_cast<int>(iColumnNum));
    for (size_t i = 0; i < iRowNum; ++i) {
        for (size_t j = 0; j < iColumnNum; ++j) {
            const double d = rows.Row(i)[j];
            // A value equal to the column mean standardises to 0, and so does a missing one. Zeros
            // add nothing to a weighted sum and are left out of the sparse row.
            const double dValue = std::isfinite(d) ? (d - vMean[j]) * vScale[j] : 0.0;
            if (dValue != 0.0) {
                logisticRows.AddValue(static_cast<int>(j), dValue);
            }
        }
        // Closes the row with its label. It is called even when no value was added, so that the
        // rows and labels stay in step.
        logisticRows.EndRow(vLabels[i] != 0);
    }
    CLogisticSettings logisticSettings;
    logisticSettings.m_dCost = dCost;
    logisticSettings.m_dTolerance = 0.01;
    CLogisticWeights fitted;
    std::string strError;
    if (!TrainLogisticRegression(logisticRows, logisticSettings, fitted, strError)) {
        throw CDetectabilityError("The logistic model could not be trained: " + strError);
    }
    // The weights of the standardised values turned back to those of the raw values.
    std::vector<double> vWeights(iColumnNum + 1, 0.0);
    // A term w * (x - mean) * scale equals (w * scale) * x minus (w * scale) * mean; the second
    // part moves into the bias. With mean 1000, deviation 200 and fitted weight 0.4, the raw
    // weight is 0.002 and the bias drops by 2. For x = 1400 both forms give 0.8: 2 * 0.4, and 2.8
    // - 2.
    double dBias = fitted.m_dBias;
    for (size_t j = 0; j < iColumnNum; ++j) {
        const double dWeight = fitted.m_vWeights[j] * vScale[j];
        vWeights[j] = dWeight;
        dBias -= dWeight * vMean[j];
    }
    vWeights[iColumnNum] = dBias;

    // XGBoost's linear booster holds the weights, then the bias; a model is made by one round on the
    // rows (which fixes the layout) and its weights replaced in the JSON text.
    const CLearnerRows matrix(rows, &vLabels, iThreads, 0);
    BoosterHandle pBooster = CreateBooster(matrix, iThreads);
    // The draft owns the booster from here on, so it is freed if a later step throws and when the
    // function returns.
    CDetectabilityModel draft;
    draft.m_pBooster = pBooster;
    draft.m_iThreads = iThreads;
    // Set before the first round, because that round configures the booster and fixes its kind.
    SetParam(pBooster, "booster", "gblinear");
    Check(XGBoosterUpdateOneIter(pBooster, 0, matrix.Get()), "XGBoost failed to lay out the linear model");
    nlohmann::json json = nlohmann::json::parse(draft.ToJson());
    nlohmann::json& jsonWeights = json["learner"]["gradient_booster"]["model"]["weights"];
    // The layout must be one weight per column plus the bias. The check also covers a path that is
    // absent from the text: the lookup then yields null, which is no array.
    if (!jsonWeights.is_array() || jsonWeights.size() != vWeights.size()) {
        throw CDetectabilityError("XGBoost's linear model has an unexpected layout.");
    }
    for (size_t j = 0; j < vWeights.size(); ++j) {
        jsonWeights[j] = vWeights[j];
    }
    // Loading the edited text gives a booster that holds the replaced weights and passes through
    // the same preparation as a model read from a file.
    return FromJson(json.dump(), iThreads);
}

// Makes a ready model from JSON text. Load and TrainLogistic both end here; the text is not
// compared with the program's features, which Load does beforehand.
CDetectabilityModel CDetectabilityModel::FromJson(const std::string& strJson, int iThreads)
{
    CDetectabilityModel model;
    model.m_iThreads = iThreads;
    Check(XGBoosterCreate(nullptr, 0, &model.m_pBooster), "XGBoost could not create a model");
    // The booster already belongs to the model at this point, so text that cannot be read throws
    // and the booster is still freed.
    Check(XGBoosterLoadModelFromBuffer(model.m_pBooster, strJson.data(), strJson.size()),
          "XGBoost could not read the model");
    SetParam(model.m_pBooster, "nthread", std::to_string(iThreads));
    ReadColumnsOf(strJson, model.m_vReadColumns, model.m_vSplitValues);
    // XGBoost configures a model at its first prediction; one row of missing values does it here,
    // so that workers scoring at once find the model ready. A model that cannot score such a row
    // says so at its real use.
    CFeatureMatrix warmUp;
    warmUp.m_vValues.assign(CFeatureMatrix::kColumnNum, std::numeric_limits<float>::quiet_NaN());
    const std::string strWarmUp = "{\"type\": 0, \"training\": false, \"iteration_begin\": 0, \"iteration_end\": 0, "
                                  "\"strict_shape\": false, \"missing\": NaN, \"cache_id\": 0}";
    const bst_ulong* pShape = nullptr;
    bst_ulong iDimension = 0;
    const float* pResult = nullptr;
    // Run for its side effect alone: the result code and the score are dropped on purpose. The row
    // and its description are needed only during this call.
    static_cast<void>(XGBoosterPredictFromDense(model.m_pBooster, ArrayInterface(warmUp).c_str(), strWarmUp.c_str(),
                                                nullptr, &pShape, &iDimension, &pResult));
    return model;
}

// Reads the whole file and checks its text before XGBoost sees it, so that a foreign or outdated
// file is refused with a reason a user can act on.
CDetectabilityModel CDetectabilityModel::Load(const std::string& strPath, int iThreads)
{
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        throw CDetectabilityError("Cannot open the model file " + strPath + InputFileProblem(strPath));
    }
    std::ostringstream oss;
    oss << ifs.rdbuf();
    const std::string strProblem = ModelTextProblem(oss.str());
    if (!strProblem.empty()) {
        throw CDetectabilityError(strPath + " is not a detectability model of this program: " + strProblem);
    }
    try {
        // Text that passed the first check can still be refused by XGBoost; that error is thrown
        // again with the path in front. Running out of memory is a different exception type and
        // passes through unchanged.
        return FromJson(oss.str(), iThreads);
    } catch (const CDetectabilityError& e) {
        throw CDetectabilityError(strPath + " is not a detectability model: " + e.what());
    }
}

// Gives one score per row, in row order. Output type 0 applies the objective's own transformation:
// a probability for binary:logistic, a plain score for a ranking objective, which is good for
// comparing rows only.
std::vector<double> CDetectabilityModel::Predict(const CFeatureMatrix& rows, int iRounds) const
{
    if (rows.RowNum() == 0) {
        return {};
    }
    // An end of 0 means all rounds to XGBoost, and negative values are turned into it. With 25, a
    // 100-round model scores with its first 25 rounds, so one fit can be measured at several round
    // counts.
    const std::string strRounds = std::to_string(std::max(iRounds, 0));
    const bst_ulong* pShape = nullptr;
    bst_ulong iDimension = 0;
    const float* pResult = nullptr;
    // Trees score the rows where they lie; a linear model needs them in a matrix of XGBoost's.
    const std::string strInPlace =
        "{\"type\": 0, \"training\": false, \"iteration_begin\": 0, \"iteration_end\": " + strRounds +
        ", \"strict_shape\": false, \"missing\": NaN, \"cache_id\": 0}";
    // The in-place call needs no matrix and takes no lock here. A non-zero result is not an error
    // yet: the same rows are then tried through a matrix, and only a failure there is thrown.
    if (XGBoosterPredictFromDense(m_pBooster, ArrayInterface(rows).c_str(), strInPlace.c_str(), nullptr, &pShape,
                                  &iDimension, &pResult) != 0) {
        // Prediction from a matrix goes through the model's cache of predictions, which is shared:
        // one block at a time.
        static std::mutex mutexMatrix;
        const std::lock_guard<std::mutex> lock(mutexMatrix);
        // A plain matrix without labels, as scoring needs the values only.
        const CLearnerRows matrix(rows, nullptr, m_iThreads, 0);
        const std::string strConfig =
            "{\"type\": 0, \"training\": false, \"iteration_begin\": 0, \"iteration_end\": " + strRounds +
            ", \"strict_shape\": false}";
        Check(XGBoosterPredictFromDMatrix(m_pBooster, matrix.Get(), strConfig.c_str(), &pShape, &iDimension, &pResult),
              "XGBoost failed to score");
        // The scores lie in memory that XGBoost owns and may reuse at the next prediction. The
        // vector is filled before the lock is released at the end of the scope.
        return std::vector<double>(pResult, pResult + rows.RowNum());
    }
    return std::vector<double>(pResult, pResult + rows.RowNum());
}

// Stores the column names in the booster, in column order. ToJson then writes them, and Load
// compares them with the program's own names when the file is read back. The pointers refer to the
// strings of vNames, which live through the call.
void CDetectabilityModel::SetFeatureNames(const std::vector<std::string>& vNames)
{
    std::vector<const char*> vTexts;
    for (const std::string& strName : vNames) {
        vTexts.push_back(strName.c_str());
    }
    Check(XGBoosterSetStrFeatureInfo(m_pBooster, "feature_name", vTexts.data(), vTexts.size()),
          "XGBoost rejected the feature names");
}

void CDetectabilityModel::SetAttribute(const std::string& strKey, const std::string& strValue)
{
    Check(XGBoosterSetAttr(m_pBooster, strKey.c_str(), strValue.c_str()), "XGBoost rejected an attribute");
}

// An attribute that was not set gives an empty string, so a caller cannot tell it from one set to
// empty text.
std::string CDetectabilityModel::Attribute(const std::string& strKey) const
{
    const char* pValue = nullptr;
    int iSuccess = 0;
    Check(XGBoosterGetAttr(m_pBooster, strKey.c_str(), &pValue, &iSuccess), "XGBoost could not read an attribute");
    return iSuccess != 0 && pValue != nullptr ? std::string(pValue) : std::string();
}

// Serialises the booster, feature names and attributes included. The text belongs to XGBoost and
// is copied by its given length.
std::string CDetectabilityModel::ToJson() const
{
    bst_ulong iLength = 0;
    const char* pText = nullptr;
    Check(XGBoosterSaveModelToBuffer(m_pBooster, "{\"format\": \"json\"}", &iLength, &pText),
          "XGBoost could not write the model");
    return std::string(pText, iLength);
}

void CDetectabilityModel::Save(const std::string& strPath) const
{
    std::string strReason;
    // The text is made before SaveResultFile is entered, so a model that cannot be serialised
    // throws before the file is touched.
    if (!SaveResultFile(strPath, ToJson(), strReason)) {
        throw CDetectabilityError(strReason);
    }
}
