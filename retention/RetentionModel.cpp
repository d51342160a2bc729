#include "retention/RetentionModel.h"

#include <xgboost/c_api.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/Error.h"
#include "retention/RetentionFeatures.h"
#include "results/RetentionModelFiles.h"

namespace {

void Check(int iResult, const std::string& strWhat)
{
    if (iResult != 0) {
        std::string strMessage = XGBGetLastError();
        strMessage = strMessage.substr(0, strMessage.find('\n'));
        if (strMessage.find("std::bad_alloc") != std::string::npos) {
            throw std::bad_alloc();
        }
        throw CError::ToolInput(strWhat + ": " + strMessage);
    }
}

std::string NumberText(double d)
{
    std::ostringstream oss;
    oss.precision(17);
    oss << d;
    return oss.str();
}

void SetParam(BoosterHandle pBooster, const char* pName, const std::string& strValue)
{
    Check(XGBoosterSetParam(pBooster, pName, strValue.c_str()), std::string("XGBoost rejected ") + pName);
}

// An XGBoost matrix that frees itself.
class CMatrix {
public:
    CMatrix(const std::vector<float>& vRows, int iColumnNum, int iThreads)
    {
        const size_t iRowNum = vRows.size() / static_cast<size_t>(iColumnNum);
        Check(XGDMatrixCreateFromMat_omp(vRows.data(), iRowNum, static_cast<bst_ulong>(iColumnNum),
                                         std::numeric_limits<float>::quiet_NaN(), &m_handle, iThreads),
              "XGBoost could not build its matrix");
    }
    CMatrix(const CMatrix&) = delete;
    CMatrix& operator=(const CMatrix&) = delete;
    ~CMatrix() { XGDMatrixFree(m_handle); }
    DMatrixHandle Get() const { return m_handle; }

private:
    DMatrixHandle m_handle = nullptr;
};

// Solves the symmetric system a x = b (n by n, row after row) by Gaussian elimination with partial
// pivoting; a column without a pivot gets 0.
std::vector<double> Solve(std::vector<double> a, std::vector<double> b)
{
    const size_t n = b.size();
    for (size_t k = 0; k < n; ++k) {
        size_t iPivot = k;
        for (size_t i = k + 1; i < n; ++i) {
            if (std::fabs(a[i * n + k]) > std::fabs(a[iPivot * n + k])) {
                iPivot = i;
            }
        }
        if (std::fabs(a[iPivot * n + k]) < 1e-12) {
            continue;
        }
        if (iPivot != k) {
            for (size_t j = 0; j < n; ++j) {
                std::swap(a[k * n + j], a[iPivot * n + j]);
            }
            std::swap(b[k], b[iPivot]);
        }
        for (size_t i = k + 1; i < n; ++i) {
            const double dFactor = a[i * n + k] / a[k * n + k];
            for (size_t j = k; j < n; ++j) {
                a[i * n + j] -= dFactor * a[k * n + j];
            }
            b[i] -= dFactor * b[k];
        }
    }
    std::vector<double> x(n, 0.0);
    for (size_t k = n; k-- > 0;) {
        if (std::fabs(a[k * n + k]) < 1e-12) {
            continue;
        }
        double dSum = b[k];
        for (size_t j = k + 1; j < n; ++j) {
            dSum -= a[k * n + j] * x[j];
        }
        x[k] = dSum / a[k * n + k];
    }
    return x;
}

} // namespace

std::vector<double> FitLinearTerm(const std::vector<float>& vRows, int iColumnNum, const std::vector<double>& vMinutes)
{
    // Unknowns: the intercept, then the linear columns.
    constexpr size_t n = CRetentionFeatures::kLinearColumnNum + 1;
    std::vector<double> a(n * n, 0.0);
    std::vector<double> b(n, 0.0);
    double x[n];
    for (size_t r = 0; r < vMinutes.size(); ++r) {
        const float* pRow = vRows.data() + r * static_cast<size_t>(iColumnNum);
        x[0] = 1.0;
        for (size_t j = 1; j < n; ++j) {
            x[j] = pRow[j - 1];
        }
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j) {
                a[i * n + j] += x[i] * x[j];
            }
            b[i] += x[i] * vMinutes[r];
        }
    }
    // The length is the sum of the counts: the ridge picks the smallest weights among the equal fits.
    for (size_t i = 1; i < n; ++i) {
        a[i * n + i] += 1e-3 * (1.0 + static_cast<double>(vMinutes.size()) * 1e-3);
    }
    return Solve(std::move(a), std::move(b));
}

double ApplyLinearTerm(const std::vector<double>& vLinear, const float* pRow)
{
    double dSum = vLinear[0];
    for (size_t j = 1; j < vLinear.size(); ++j) {
        dSum += vLinear[j] * pRow[j - 1];
    }
    return dSum;
}

CRetentionRegressor::CRetentionRegressor(CRetentionRegressor&& other) noexcept
    : m_vLinear(std::move(other.m_vLinear)), m_pBooster(other.m_pBooster), m_iColumnNum(other.m_iColumnNum)
{
    other.m_pBooster = nullptr;
}

CRetentionRegressor& CRetentionRegressor::operator=(CRetentionRegressor&& other) noexcept
{
    if (this != &other) {
        if (m_pBooster != nullptr) {
            XGBoosterFree(m_pBooster);
        }
        m_vLinear = std::move(other.m_vLinear);
        m_pBooster = other.m_pBooster;
        m_iColumnNum = other.m_iColumnNum;
        other.m_pBooster = nullptr;
    }
    return *this;
}

CRetentionRegressor::~CRetentionRegressor()
{
    if (m_pBooster != nullptr) {
        XGBoosterFree(m_pBooster);
    }
}

CRetentionRegressor CRetentionRegressor::Train(const std::vector<float>& vRows, int iColumnNum,
                                               const std::vector<double>& vMinutes, const CRetentionBoostSettings& settings)
{
    CRetentionRegressor model;
    model.m_iColumnNum = iColumnNum;
    model.m_vLinear = FitLinearTerm(vRows, iColumnNum, vMinutes);
    std::vector<float> vResiduals(vMinutes.size());
    for (size_t r = 0; r < vMinutes.size(); ++r) {
        vResiduals[r] = static_cast<float>(
            vMinutes[r] - ApplyLinearTerm(model.m_vLinear, vRows.data() + r * static_cast<size_t>(iColumnNum)));
    }
    const CMatrix matrix(vRows, iColumnNum, settings.m_iThreads);
    Check(XGDMatrixSetFloatInfo(matrix.Get(), "label", vResiduals.data(), vResiduals.size()),
          "XGBoost could not take the times");
    const DMatrixHandle aMatrices[1] = {matrix.Get()};
    Check(XGBoosterCreate(aMatrices, 1, &model.m_pBooster), "XGBoost could not create a model");
    SetParam(model.m_pBooster, "nthread", std::to_string(settings.m_iThreads));
    SetParam(model.m_pBooster, "verbosity", "0");
    SetParam(model.m_pBooster, "objective", "reg:squarederror");
    SetParam(model.m_pBooster, "base_score", "0");
    SetParam(model.m_pBooster, "booster", "gbtree");
    SetParam(model.m_pBooster, "tree_method", "hist");
    SetParam(model.m_pBooster, "max_bin", std::to_string(settings.m_iMaxBin));
    SetParam(model.m_pBooster, "max_depth", std::to_string(settings.m_iMaxDepth));
    SetParam(model.m_pBooster, "eta", NumberText(settings.m_dLearningRate));
    SetParam(model.m_pBooster, "subsample", NumberText(settings.m_dSubsample));
    SetParam(model.m_pBooster, "colsample_bytree", NumberText(settings.m_dColumnSample));
    SetParam(model.m_pBooster, "min_child_weight", NumberText(settings.m_dMinChildWeight));
    SetParam(model.m_pBooster, "seed", std::to_string(settings.m_iSeed));
    for (int iRound = 0; iRound < settings.m_iRounds; ++iRound) {
        Check(XGBoosterUpdateOneIter(model.m_pBooster, iRound, matrix.Get()), "XGBoost failed to train");
    }
    return model;
}

std::vector<double> CRetentionRegressor::Predict(const std::vector<float>& vRows) const
{
    const size_t iColumnNum = static_cast<size_t>(m_iColumnNum);
    const size_t iRowNum = vRows.size() / iColumnNum;
    std::vector<double> vMinutes(iRowNum);
    if (iRowNum == 0) {
        return vMinutes;
    }
    const CMatrix matrix(vRows, m_iColumnNum, 1);
    const char* pConfig = "{\"type\": 0, \"training\": false, \"iteration_begin\": 0, \"iteration_end\": 0, "
                          "\"strict_shape\": false}";
    const bst_ulong* pShape = nullptr;
    bst_ulong iDimension = 0;
    const float* pResult = nullptr;
    Check(XGBoosterPredictFromDMatrix(m_pBooster, matrix.Get(), pConfig, &pShape, &iDimension, &pResult),
          "XGBoost failed to predict");
    for (size_t r = 0; r < iRowNum; ++r) {
        vMinutes[r] = ApplyLinearTerm(m_vLinear, vRows.data() + r * iColumnNum) + static_cast<double>(pResult[r]);
    }
    return vMinutes;
}

std::string CRetentionRegressor::TreesJson() const
{
    bst_ulong iLength = 0;
    const char* pText = nullptr;
    Check(XGBoosterSaveModelToBuffer(m_pBooster, "{\"format\": \"json\"}", &iLength, &pText),
          "XGBoost could not write the model");
    return std::string(pText, iLength);
}

CRetentionRegressor CRetentionRegressor::FromParts(std::vector<double> vLinear, const std::string& strTreesJson,
                                                   int iColumnNum, int iThreads)
{
    CRetentionRegressor model;
    model.m_vLinear = std::move(vLinear);
    model.m_iColumnNum = iColumnNum;
    Check(XGBoosterCreate(nullptr, 0, &model.m_pBooster), "XGBoost could not create a model");
    Check(XGBoosterLoadModelFromBuffer(model.m_pBooster, strTreesJson.data(), strTreesJson.size()),
          "XGBoost could not read the trees");
    SetParam(model.m_pBooster, "nthread", std::to_string(iThreads));
    return model;
}

std::string CRetentionModel::ToJson() const
{
    nlohmann::ordered_json json;
    json["format"] = kRetentionModelFormat;
    json["gradient"] = {{"first_minutes", m_dFirstMinutes},
                        {"last_minutes", m_dLastMinutes},
                        {"length_minutes", m_dGradientMinutes}};
    json["reference_run"] = m_strReferenceRun;
    json["runs"] = m_vRuns;
    nlohmann::ordered_json leftOut = nlohmann::ordered_json::array();
    for (const CLeftOutRun& run : m_vLeftOutRuns) {
        leftOut.push_back({{"run", run.m_strRun}, {"shared_peptides", run.m_iSharedNum}});
    }
    json["runs_left_out"] = leftOut;
    json["delta_t95_minutes"] = m_dDeltaT95;
    json["mean_absolute_error_minutes"] = m_dMeanAbsoluteError;
    json["calculator_features"] = m_bCalculatorFeatures;
    json["feature_names"] = m_vFeatureNames;
    json["linear_term"] = m_regressor.LinearWeights();
    // The observed peptides in sequence order, so that one training gives one file.
    std::vector<const std::pair<const std::string, CObservedRetention>*> vObserved;
    for (const auto& entry : m_mapObserved) {
        vObserved.push_back(&entry);
    }
    std::sort(vObserved.begin(), vObserved.end(), [](const auto* pA, const auto* pB) { return pA->first < pB->first; });
    nlohmann::ordered_json observed = nlohmann::ordered_json::array();
    for (const auto* pEntry : vObserved) {
        observed.push_back({pEntry->first, pEntry->second.m_dMinutes, pEntry->second.m_iRunNum});
    }
    json["observed"] = observed;
    json["trees"] = nlohmann::ordered_json::parse(m_regressor.TreesJson());
    return json.dump() + "\n";
}

CRetentionModel CRetentionModel::FromJson(const std::string& strJson, const std::string& strPath, int iThreads)
{
    const std::string strNot = strPath + " is not a retention time model of this program: ";
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(strJson);
    } catch (const nlohmann::json::exception&) {
        throw CError::ToolInput(strNot + "it is not JSON text");
    }
    if (!json.is_object() || json.value("format", std::string()) != kRetentionModelFormat) {
        throw CError::ToolInput(strNot + "it has no \"format\": \"" + kRetentionModelFormat + "\"");
    }
    CRetentionModel model;
    try {
        model.m_dFirstMinutes = json.at("gradient").at("first_minutes").get<double>();
        model.m_dLastMinutes = json.at("gradient").at("last_minutes").get<double>();
        model.m_dGradientMinutes = json.at("gradient").at("length_minutes").get<double>();
        model.m_strReferenceRun = json.at("reference_run").get<std::string>();
        model.m_vRuns = json.at("runs").get<std::vector<std::string>>();
        for (const auto& run : json.at("runs_left_out")) {
            model.m_vLeftOutRuns.push_back(
                CLeftOutRun{run.at("run").get<std::string>(), run.at("shared_peptides").get<std::size_t>()});
        }
        model.m_dDeltaT95 = json.at("delta_t95_minutes").get<double>();
        model.m_dMeanAbsoluteError = json.at("mean_absolute_error_minutes").get<double>();
        model.m_bCalculatorFeatures = json.at("calculator_features").get<bool>();
        model.m_vFeatureNames = json.at("feature_names").get<std::vector<std::string>>();
        std::vector<double> vLinear = json.at("linear_term").get<std::vector<double>>();
        if (vLinear.size() != CRetentionFeatures::kLinearColumnNum + 1) {
            throw CError::ToolInput(strNot + "its linear term has " + std::to_string(vLinear.size()) + " weights, not " +
                                    std::to_string(CRetentionFeatures::kLinearColumnNum + 1));
        }
        for (const auto& entry : json.at("observed")) {
            model.m_mapObserved[entry.at(0).get<std::string>()] =
                CObservedRetention{entry.at(1).get<double>(), entry.at(2).get<int>()};
        }
        model.m_regressor = CRetentionRegressor::FromParts(std::move(vLinear), json.at("trees").dump(),
                                                           static_cast<int>(model.m_vFeatureNames.size()), iThreads);
    } catch (const nlohmann::json::exception& e) {
        const std::string strWhat = e.what();
        throw CError::ToolInput(strNot + strWhat.substr(strWhat.find(' ') + 1));
    } catch (const CError& e) {
        if (std::string(e.what()).rfind(strPath, 0) == 0) {
            throw;
        }
        throw CError::ToolInput(strNot + e.what());
    }
    if (!(model.m_dGradientMinutes > 0.0) || !(model.m_dDeltaT95 >= 0.0)) {
        throw CError::ToolInput(strNot + "its gradient length or window is not a positive number");
    }
    return model;
}

CRetentionModel CRetentionModel::Load(const std::string& strPath, int iThreads)
{
    std::ifstream ifs(strPath, std::ios::binary);
    if (!ifs.is_open()) {
        throw CError::ToolInput("Cannot open the retention time model " + strPath);
    }
    std::ostringstream oss;
    oss << ifs.rdbuf();
    return FromJson(oss.str(), strPath, iThreads);
}
