/*
 * Predicts retention times in two stages: a robust ridge fit on the linear columns, mapped to
 * minutes by a monotone calibration, then boosted trees that learn what is left over. Train runs
 * these in that order, because the trees' labels and their last input column both come from the
 * finished first stage. Predict rebuilds the same matrix layout from the stored weights,
 * calibration and column choice, adds the two stages and limits the sum to the training range.
 * ToJson and FromJson carry all of these parts together, since the trees are meaningless without
 * the first stage they were trained on.
 */
#include "retention/RetentionModel.h"

#include <xgboost/c_api.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <numeric>
#include <random>
#include <sstream>

#include "common/Error.h"
#include "common/SeededShuffle.h"
#include "detectability/model/TreeBoosterParameters.h"
#include "retention/RetentionFeatures.h"
#include "results/RetentionModelFiles.h"

namespace {

// The ridge on each end place's residue, in peptides: a residue seen there by k peptides keeps about
// k / (k + kEndPlaceRidge) of the correction they alone would give it.
constexpr double kEndPlaceRidge = 5.0;
// The calibration of the additive scale onto minutes: about kCalibrationBinNum bins of at least
// kCalibrationBinPeptides peptides, refined in kCalibrationSteps steps.
constexpr size_t kCalibrationBinNum = 40;
// This also decides whether the calibration is refined: below twice this number, 20 peptides,
// FitFirstStage keeps its first fit.
constexpr size_t kCalibrationBinPeptides = 10;
constexpr int kCalibrationSteps = 3;

// Turns an XGBoost return code into an exception. The message is the library's last error, so it
// has to be read before another XGBoost call is made. Its first line alone is kept; without a line
// break, find gives npos and substr keeps the whole text.
void Check(int iResult, const std::string& strWhat)
{
    if (iResult != 0) {
        std::string strMessage = XGBGetLastError();
        strMessage = strMessage.substr(0, strMessage.find('\n'));
        // Memory shortage reaches this code as mere text; it becomes std::bad_alloc again so that
        // callers can tell it from unusable input.
        if (strMessage.find("std::bad_alloc") != std::string::npos) {
            throw std::bad_alloc();
        }
        throw CError::ToolInput(strWhat + ": " + strMessage);
    }
}

void SetParam(BoosterHandle pBooster, const char* pName, const std::string& strValue)
{
    Check(XGBoosterSetParam(pBooster, pName, strValue.c_str()), std::string("XGBoost rejected ") + pName);
}

// An XGBoost matrix that frees itself.
class CMatrix {
public:
    // The trees' columns of the rows with the linear term's value as a last column.
    CMatrix(const std::vector<float>& vRows, int iColumnNum, const std::vector<int>& vColumns,
            const std::vector<double>& vLinear, const CMonotoneMap& calibration, int iThreads)
    {
        // The input rows hold iColumnNum values each, the matrix rows one value per chosen column
        // plus one. With 158 chosen columns the width is 159 and the first stage's value stands at
        // position 158. Training and prediction both build their matrix here, which keeps the
        // column positions the trees split on the same.
        const size_t iColumns = static_cast<size_t>(iColumnNum);
        const size_t iWidth = vColumns.size() + 1;
        const size_t iRowNum = vRows.size() / iColumns;
        std::vector<float> vWide(iRowNum * iWidth);
        for (size_t r = 0; r < iRowNum; ++r) {
            const float* pRow = vRows.data() + r * iColumns;
            float* pWide = vWide.data() + r * iWidth;
            for (size_t k = 0; k < vColumns.size(); ++k) {
                pWide[k] = pRow[vColumns[k]];
            }
            // The first stage's prediction in minutes lets the trees make corrections that differ
            // along the gradient. The linear term reads the full row, not the chosen columns.
            pWide[vColumns.size()] = static_cast<float>(calibration.Apply(ApplyLinearTerm(vLinear, pRow)));
        }
        // NaN is declared as the missing value, matching the end places that short peptides lack.
        // XGBoost copies the values, so vWide may go when the constructor ends.
        Check(XGDMatrixCreateFromMat_omp(vWide.data(), iRowNum, static_cast<bst_ulong>(iWidth),
                                         std::numeric_limits<float>::quiet_NaN(), &m_handle, iThreads),
              "XGBoost could not build its matrix");
    }
    // A copy would hold the same handle, and the two destructors would free it twice.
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
    // Both arguments are taken by value because the elimination overwrites them. Example: the rows
    // (0 2 | 2) and (4 2 | 8) are swapped to get the pivot 4; back substitution then gives x[1] =
    // 2 / 2 = 1 and x[0] = (8 - 2 * 1) / 4 = 1.5.
    const size_t n = b.size();
    for (size_t k = 0; k < n; ++k) {
        size_t iPivot = k;
        for (size_t i = k + 1; i < n; ++i) {
            if (std::fabs(a[i * n + k]) > std::fabs(a[iPivot * n + k])) {
                iPivot = i;
            }
        }
        // Nothing usable is left in this column: dividing by such a pivot would blow up rounding
        // noise. The diagonal stays tiny, and the back substitution recognises the column by the
        // same threshold and leaves its x at 0.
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
    // The test compares before it decrements, so the unsigned k runs from n - 1 down to 0 without
    // wrapping around; n = 0 skips the loop.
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

// The columns the trees see: every sequence column, and of the calculator's the iMax whose values
// correlate most (in absolute value, over the rows where they are given) with the residuals.
std::vector<int> ChooseTreeColumns(const std::vector<float>& vRows, int iColumnNum, const std::vector<float>& vResiduals,
                                   int iMax)
{
    std::vector<int> vColumns;
    // Without a calculator the rows end at the sequence columns, and nothing is left to choose
    // from.
    const int iFixed = std::min(iColumnNum, CRetentionFeatures::kSequenceColumnNum);
    for (int j = 0; j < iFixed; ++j) {
        vColumns.push_back(j);
    }
    // An iMax of 0 or less means no limit. The same way out serves when there are no more
    // calculator columns than iMax, which the loop over vScored below relies on.
    if (iMax <= 0 || iColumnNum - iFixed <= iMax) {
        for (int j = iFixed; j < iColumnNum; ++j) {
            vColumns.push_back(j);
        }
        return vColumns;
    }
    const size_t iColumns = static_cast<size_t>(iColumnNum);
    std::vector<std::pair<double, int>> vScored;
    for (int j = iFixed; j < iColumnNum; ++j) {
        double dN = 0.0, dX = 0.0, dY = 0.0, dXX = 0.0, dYY = 0.0, dXY = 0.0;
        for (size_t r = 0; r < vResiduals.size(); ++r) {
            const double x = vRows[r * iColumns + static_cast<size_t>(j)];
            // The row is left out of the residual's sums too, so that both means and variances
            // refer to the same rows.
            if (std::isnan(x)) {
                continue;
            }
            const double y = vResiduals[r];
            dN += 1.0;
            dX += x;
            dY += y;
            dXX += x * x;
            dYY += y * y;
            dXY += x * y;
        }
        // These are sums of squares around the mean, not divided by the count, which cancels in
        // the correlation. For x = 1, 2, 3 and y = 2, 4, 6 they are 14 - 36/3 = 2, 56 - 144/3 = 8
        // and 28 - 72/3 = 4, so the correlation is 4 / sqrt(16) = 1. The max avoids 0/0 for a
        // column that is missing in every row.
        const double dVarX = dXX - dX * dX / std::max(dN, 1.0);
        const double dVarY = dYY - dY * dY / std::max(dN, 1.0);
        const double dCov = dXY - dX * dY / std::max(dN, 1.0);
        // A constant column, or constant residuals, would divide by zero and scores 0 instead.
        const double dCorrelation = dVarX > 1e-12 && dVarY > 1e-12 ? std::fabs(dCov) / std::sqrt(dVarX * dVarY) : 0.0;
        // The sign is turned so that an ascending sort puts the strongest first; equal scores fall
        // back on the lower column number, which keeps the choice repeatable.
        vScored.emplace_back(-dCorrelation, j);
    }
    std::sort(vScored.begin(), vScored.end());
    for (int k = 0; k < iMax; ++k) {
        vColumns.push_back(vScored[static_cast<size_t>(k)].second);
    }
    // The chosen columns go back to ascending order, so their place in the matrix depends on which
    // were chosen and not on their rank.
    std::sort(vColumns.begin() + iFixed, vColumns.end());
    return vColumns;
}

} // namespace

// Weight 0 is the intercept and weight j belongs to column j - 1, hence the shift. vLinear must
// not be empty, and pRow must hold at least vLinear.size() - 1 values. CSparseLinearRows::Apply
// computes the same sum over the non-zero values, so a change of layout has to be made in both.
double ApplyLinearTerm(const std::vector<double>& vLinear, const float* pRow)
{
    double dSum = vLinear[0];
    for (size_t j = 1; j < vLinear.size(); ++j) {
        dSum += vLinear[j] * pRow[j - 1];
    }
    return dSum;
}

namespace {

// The linear columns of the rows, non-zero values only (a peptide holds a few of the 20 residues
// and one residue at each end place), with the intercept's 1 first: the fits run over these.
class CSparseLinearRows {
public:
    // Stores the rows end to end, with index j standing for column j - 1 because 0 is the
    // intercept. "AK" takes nine entries: 0 for the intercept, 1 and 9 for the counts of A and K,
    // 21 and 22 for the length and its logarithm, and 32, 60, 80 and 92 for the first two places
    // at both ends.
    CSparseLinearRows(const std::vector<float>& vRows, int iColumnNum, std::size_t iRowNum)
    {
        m_vStart.reserve(iRowNum + 1);
        m_vStart.push_back(0);
        for (size_t r = 0; r < iRowNum; ++r) {
            const float* pRow = vRows.data() + r * static_cast<size_t>(iColumnNum);
            m_vIndex.push_back(0);
            m_vValue.push_back(1.0);
            for (size_t j = 1; j <= static_cast<size_t>(CRetentionFeatures::kLinearColumnNum); ++j) {
                if (pRow[j - 1] != 0.0f) {
                    // The largest index is kLinearColumnNum, 151, which fits 16 bits easily.
                    m_vIndex.push_back(static_cast<std::uint16_t>(j));
                    m_vValue.push_back(pRow[j - 1]);
                }
            }
            m_vStart.push_back(m_vIndex.size());
        }
    }
    std::size_t RowNum() const { return m_vStart.size() - 1; }
    double Apply(const std::vector<double>& vLinear, std::size_t r) const
    {
        double dSum = 0.0;
        for (size_t k = m_vStart[r]; k < m_vStart[r + 1]; ++k) {
            dSum += vLinear[m_vIndex[k]] * m_vValue[k];
        }
        return dSum;
    }

    // m_vIndex and m_vValue run in parallel. Within a row the indices rise, which
    // WeightedLinearFit needs to fill one triangle of its matrix.
    std::vector<std::uint16_t> m_vIndex;
    std::vector<double> m_vValue;
    // Row r occupies the entries from m_vStart[r] up to, but not including, m_vStart[r + 1]; the
    // extra last element closes the final row.
    std::vector<std::size_t> m_vStart;
};

// The weighted least-squares fit of the times on the linear columns plus an intercept, with a ridge.
std::vector<double> WeightedLinearFit(const CSparseLinearRows& rows, const std::vector<double>& vMinutes,
                                      const std::vector<double>& vWeights)
{
    // Unknowns: the intercept, then the linear columns.
    constexpr size_t n = CRetentionFeatures::kLinearColumnNum + 1;
    // The normal equations are summed up directly: a holds the weighted products of the columns
    // with each other, b those with the times. Their size is fixed at 152 unknowns however many
    // peptides there are, and a row costs work only for its non-zero values.
    std::vector<double> a(n * n, 0.0);
    std::vector<double> b(n, 0.0);
    double dWeightSum = 0.0;
    for (size_t r = 0; r < rows.RowNum(); ++r) {
        const std::uint16_t* pIndex = rows.m_vIndex.data() + rows.m_vStart[r];
        const double* pValue = rows.m_vValue.data() + rows.m_vStart[r];
        const size_t k = rows.m_vStart[r + 1] - rows.m_vStart[r];
        const double w = vWeights[r];
        dWeightSum += w;
        // The upper triangle only (the indices rise along the row); the lower one is its mirror.
        for (size_t u = 0; u < k; ++u) {
            const double dWX = w * pValue[u];
            double* pA = a.data() + pIndex[u] * n;
            for (size_t v = u; v < k; ++v) {
                pA[pIndex[v]] += dWX * pValue[v];
            }
            b[pIndex[u]] += dWX * vMinutes[r];
        }
    }
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            // Solve eliminates below the diagonal and swaps whole rows, so it needs both
            // triangles.
            a[j * n + i] = a[i * n + j];
        }
    }
    // The length is the sum of the counts: a small ridge picks the smallest weights among the equal
    // fits and gives a residue no training peptide holds the weight 0. The end places' residues get a
    // firmer one: each is seen by few peptides, and its coefficient corrects the count's only as far
    // as they agree.
    for (size_t i = 1; i < n; ++i) {
        // The loop starts at 1 to leave the intercept free of the ridge, as shrinking it would
        // pull all times towards 0. Indices 1 to 31 are the composition columns, 32 to 151 the end
        // places.
        const bool bEndPlace = i > static_cast<size_t>(CRetentionFeatures::kCompositionColumnNum);
        // With 1000 peptides of weight 1 the small ridge is 0.001 * (1 + 1) = 0.002, next to
        // nothing beside the counts. The end places' ridge of 5 does not grow with the data: a
        // residue seen there by 5 peptides keeps about half of its correction, one seen by 20
        // about 0.8.
        a[i * n + i] += bEndPlace ? kEndPlaceRidge : 1e-3 * (1.0 + dWeightSum * 1e-3);
    }
    return Solve(std::move(a), std::move(b));
}

// Huber weights: a wrong identification lies far from its peptide's true time and would pull a plain
// least-squares fit; iteratively reweighted, with the cut at 1.345 robust standard deviations of the
// residuals, such points count only linearly.
std::vector<double> RobustLinearFit(const CSparseLinearRows& rows, const std::vector<double>& vMinutes, int iRobustSteps)
{
    // The first fit weighs all points alike and supplies the residuals for the first reweighting.
    // Without any rows the weights all come out as 0.
    std::vector<double> vWeights(vMinutes.size(), 1.0);
    std::vector<double> vLinear = WeightedLinearFit(rows, vMinutes, vWeights);
    std::vector<double> vAbsolute(vMinutes.size());
    for (int iStep = 0; iStep < iRobustSteps && !vMinutes.empty(); ++iStep) {
        for (size_t r = 0; r < vMinutes.size(); ++r) {
            vAbsolute[r] = std::fabs(vMinutes[r] - rows.Apply(vLinear, r));
        }
        // The median works on a copy, so vAbsolute stays in row order for the weights below.
        std::vector<double> vSorted = vAbsolute;
        // For normally distributed residuals, 1.4826 times the median absolute residual estimates
        // the standard deviation, and wrong identifications hardly move it.
        const double dScale = 1.4826 * Median(vSorted);
        // A scale of 0 means that at least half of the points are met exactly; the cut would be 0
        // and every other point would lose its weight. Written as a negation, the test stops on
        // NaN as well.
        if (!(dScale > 0.0)) {
            break;
        }
        const double dCut = 1.345 * dScale;
        for (size_t r = 0; r < vMinutes.size(); ++r) {
            // With a median residual of 1 minute the cut is 1.345 * 1.4826 = 1.99 minutes: a point
            // 0.5 minutes off keeps weight 1, one 10 minutes off gets about 0.2.
            vWeights[r] = vAbsolute[r] <= dCut ? 1.0 : dCut / vAbsolute[r];
        }
        vLinear = WeightedLinearFit(rows, vMinutes, vWeights);
    }
    return vLinear;
}

} // namespace

// The linear fit alone, straight onto minutes and without calibration. The number of rows is taken
// from vMinutes, so vRows must hold a full row for each of its times.
std::vector<double> FitLinearTerm(const std::vector<float>& vRows, int iColumnNum, const std::vector<double>& vMinutes,
                                  int iRobustSteps)
{
    return RobustLinearFit(CSparseLinearRows(vRows, iColumnNum, vMinutes.size()), vMinutes, iRobustSteps);
}

namespace {

CMonotoneMap FitCalibration(const std::vector<double>& vScores, const std::vector<double>& vMinutes)
{
    std::vector<std::pair<double, double>> vPoints;
    for (size_t r = 0; r < vScores.size(); ++r) {
        vPoints.emplace_back(vScores[r], vMinutes[r]);
    }
    // Pairs sort by score and then by time, so peptides with equal scores fall into bins the same
    // way whatever order they arrive in.
    std::sort(vPoints.begin(), vPoints.end());
    // Bins of neighbouring scores smooth the map: its knots are the bins' means, and each bin is wide
    // enough that one wrong identification moves it little.
    const size_t iBin = std::max<size_t>(kCalibrationBinPeptides, vPoints.size() / kCalibrationBinNum);
    std::vector<std::pair<double, double>> vBins;
    for (size_t i = 0; i < vPoints.size(); i += iBin) {
        // A remainder too small for a bin of its own joins the last one. With 95 points and bins
        // of 10, eight bins reach up to point 80; the 15 left are fewer than 20 and form the ninth
        // bin together.
        const size_t iEnd = vPoints.size() - i < 2 * iBin ? vPoints.size() : i + iBin;
        double dX = 0.0;
        double dY = 0.0;
        for (size_t k = i; k < iEnd; ++k) {
            dX += vPoints[k].first;
            dY += vPoints[k].second;
        }
        vBins.emplace_back(dX / static_cast<double>(iEnd - i), dY / static_cast<double>(iEnd - i));
        // The loop's own step adds iBin again and so lands on iEnd. With fewer points than iBin
        // the subtraction wraps around below zero, and the addition brings it back, as unsigned
        // arithmetic is defined to do.
        i = iEnd - iBin;
    }
    return FitMonotoneMap(std::move(vBins));
}

} // namespace

void FitFirstStage(const std::vector<float>& vRows, int iColumnNum, const std::vector<double>& vMinutes,
                   std::vector<double>& vLinear, CMonotoneMap& calibration)
{
    // The sparse rows are built once and shared by all fits below, as the steps change the targets
    // and weights but not the features.
    const CSparseLinearRows rows(vRows, iColumnNum, vMinutes.size());
    vLinear = RobustLinearFit(rows, vMinutes, 5);
    std::vector<double> vScores(vMinutes.size());
    const auto fnScores = [&]() {
        for (size_t r = 0; r < vMinutes.size(); ++r) {
            vScores[r] = rows.Apply(vLinear, r);
        }
    };
    // The scores must be refreshed after every change of vLinear, before a calibration is fitted
    // to them.
    fnScores();
    calibration = vMinutes.empty() ? CMonotoneMap{{0.0}, {0.0}, 1.0} : FitCalibration(vScores, vMinutes);
    // The gradient bends the additive scale: times rise slowly with hydrophobicity at its start and
    // its end. The coefficients are fitted on that scale (Gauss-Newton steps of the model
    // time = calibration(sum of coefficients)): each peptide's time taken back to the scale through
    // the calibration's local slope, the coefficients fitted again, the calibration again.
    for (int iStep = 0; iStep < kCalibrationSteps && vMinutes.size() >= 2 * kCalibrationBinPeptides; ++iStep) {
        const auto [itLow, itHigh] = std::minmax_element(vScores.begin(), vScores.end());
        const double dDelta = (*itHigh - *itLow) / static_cast<double>(kCalibrationBinNum);
        // If all peptides have the same score there is no scale to bend. Leaving here keeps the
        // weights and the calibration of the last finished fit, which belong together.
        if (!(dDelta > 0.0)) {
            break;
        }
        const double dSlope = calibration.m_dOutsideSlope;
        std::vector<double> vTargets(vMinutes.size());
        for (size_t r = 0; r < vMinutes.size(); ++r) {
            const double dLocal =
                (calibration.Apply(vScores[r] + dDelta) - calibration.Apply(vScores[r] - dDelta)) / (2.0 * dDelta);
            // A nearly flat stretch of the calibration would throw its peptides far along the
            // scale. With an outside slope of 1 and a local slope of 0, a residual of 0.4 minutes
            // moves the target by 0.4 / 0.2 = 2 units instead of dividing by zero.
            const double dBound = std::clamp(dLocal, 0.2 * dSlope, 5.0 * dSlope);
            // Example: a score of 20 that maps to 30 minutes, an observed time of 33 and a slope
            // of 1.5 give the target 20 + 3 / 1.5 = 22.
            vTargets[r] = vScores[r] + (vMinutes[r] - calibration.Apply(vScores[r])) / dBound;
        }
        // Each step starts from coefficients that are nearly right: two reweightings suffice.
        vLinear = RobustLinearFit(rows, vTargets, 2);
        fnScores();
        // The calibration is fitted last, against the observed minutes rather than the targets, so
        // the pair handed back matches.
        calibration = FitCalibration(vScores, vMinutes);
    }
}

CRetentionRegressor::CRetentionRegressor(CRetentionRegressor&& other) noexcept
    : m_vLinear(std::move(other.m_vLinear)), m_calibration(std::move(other.m_calibration)),
      m_vTreeColumns(std::move(other.m_vTreeColumns)), m_pBooster(other.m_pBooster),
      m_iColumnNum(other.m_iColumnNum), m_dLowest(other.m_dLowest), m_dHighest(other.m_dHighest)
{
    // The handle has one owner; left in place, it would be freed by both destructors.
    other.m_pBooster = nullptr;
}

CRetentionRegressor& CRetentionRegressor::operator=(CRetentionRegressor&& other) noexcept
{
    // Assigning an object to itself would otherwise free the booster it is about to keep.
    if (this != &other) {
        if (m_pBooster != nullptr) {
            XGBoosterFree(m_pBooster);
        }
        m_vLinear = std::move(other.m_vLinear);
        m_calibration = std::move(other.m_calibration);
        m_vTreeColumns = std::move(other.m_vTreeColumns);
        m_dLowest = other.m_dLowest;
        m_dHighest = other.m_dHighest;
        m_pBooster = other.m_pBooster;
        m_iColumnNum = other.m_iColumnNum;
        other.m_pBooster = nullptr;
    }
    return *this;
}

CRetentionRegressor::~CRetentionRegressor()
{
    // The handle is null after a move and before the booster is created. When a later step of
    // Train or FromParts throws, this destructor releases the half-built booster.
    if (m_pBooster != nullptr) {
        XGBoosterFree(m_pBooster);
    }
}

CRetentionRegressor CRetentionRegressor::Train(const std::vector<float>& vRows, int iColumnNum,
                                               const std::vector<double>& vMinutes, const CRetentionBoostSettings& settings)
{
    CRetentionRegressor model;
    model.m_iColumnNum = iColumnNum;
    // The first stage uses all peptides; the row limit further down concerns the trees alone.
    FitFirstStage(vRows, iColumnNum, vMinutes, model.m_vLinear, model.m_calibration);
    std::vector<float> vResiduals(vMinutes.size());
    for (size_t r = 0; r < vMinutes.size(); ++r) {
        vResiduals[r] = static_cast<float>(
            vMinutes[r] -
            model.m_calibration.Apply(ApplyLinearTerm(model.m_vLinear, vRows.data() + r * static_cast<size_t>(iColumnNum))));
    }
    // The range comes from all training times, before any rows are drawn, and bounds what Predict
    // returns.
    model.m_dLowest = vMinutes.empty() ? 0.0 : *std::min_element(vMinutes.begin(), vMinutes.end());
    model.m_dHighest = vMinutes.empty() ? 0.0 : *std::max_element(vMinutes.begin(), vMinutes.end());
    const std::vector<float>* pTreeRows = &vRows;
    std::vector<float> vDrawnRows;
    // A limit of 0 means that the trees train on every row.
    if (settings.m_iMaxTreeRows > 0 && vMinutes.size() > settings.m_iMaxTreeRows) {
        std::vector<size_t> vOrder(vMinutes.size());
        std::iota(vOrder.begin(), vOrder.end(), size_t{0});
        std::mt19937 generator(settings.m_iSeed);
        SeededShuffle(generator, vOrder, EShuffleEnd::Front, settings.m_iMaxTreeRows);
        // What remains is the front of the order, so the shuffle has to put the drawn rows there.
        // The same seed and input give the same draw.
        vOrder.resize(settings.m_iMaxTreeRows);
        // Sorting restores the input order among the drawn rows, so their sequence no longer
        // depends on the shuffle.
        std::sort(vOrder.begin(), vOrder.end());
        const size_t iColumns = static_cast<size_t>(iColumnNum);
        std::vector<float> vDrawnResiduals;
        for (size_t r : vOrder) {
            vDrawnRows.insert(vDrawnRows.end(), vRows.begin() + static_cast<std::ptrdiff_t>(r * iColumns),
                              vRows.begin() + static_cast<std::ptrdiff_t>((r + 1) * iColumns));
            vDrawnResiduals.push_back(vResiduals[r]);
        }
        // The residuals are replaced together with the rows: label i must belong to matrix row i.
        vResiduals = std::move(vDrawnResiduals);
        pTreeRows = &vDrawnRows;
    }
    // The columns are chosen on the rows the trees will see, after the draw.
    model.m_vTreeColumns = ChooseTreeColumns(*pTreeRows, iColumnNum, vResiduals, settings.m_iMaxCalculatorColumns);
    const CMatrix matrix(*pTreeRows, iColumnNum, model.m_vTreeColumns, model.m_vLinear, model.m_calibration,
                         settings.m_iThreads);
    Check(XGDMatrixSetFloatInfo(matrix.Get(), "label", vResiduals.data(), vResiduals.size()),
          "XGBoost could not take the times");
    // Naming the training matrix at creation lets XGBoost keep its running predictions for it from
    // round to round.
    const DMatrixHandle aMatrices[1] = {matrix.Get()};
    Check(XGBoosterCreate(aMatrices, 1, &model.m_pBooster), "XGBoost could not create a model");
    SetParam(model.m_pBooster, "nthread", std::to_string(settings.m_iThreads));
    SetParam(model.m_pBooster, "verbosity", "0");
    SetParam(model.m_pBooster, "objective", "reg:squarederror");
    // The trees must add a correction around 0 to the first stage; another base score would enter
    // every prediction as a constant.
    SetParam(model.m_pBooster, "base_score", "0");
    SetTreeBoosterParameters(
        settings, [&](const char* pName, const std::string& strValue) { SetParam(model.m_pBooster, pName, strValue); });
    // Each round fits the error that the first stage and the earlier rounds leave.
    for (int iRound = 0; iRound < settings.m_iRounds; ++iRound) {
        Check(XGBoosterUpdateOneIter(model.m_pBooster, iRound, matrix.Get()), "XGBoost failed to train");
    }
    return model;
}

std::vector<double> CRetentionRegressor::Predict(const std::vector<float>& vRows) const
{
    const size_t iColumnNum = static_cast<size_t>(m_iColumnNum);
    // The rows must have the same columns as in training, and the model must be trained or loaded:
    // m_iColumnNum is the divisor here.
    const size_t iRowNum = vRows.size() / iColumnNum;
    std::vector<double> vMinutes(iRowNum);
    if (iRowNum == 0) {
        return vMinutes;
    }
    const CMatrix matrix(vRows, m_iColumnNum, m_vTreeColumns, m_vLinear, m_calibration, 1);
    // Type 0 asks for the plain predicted value, and an iteration range from 0 to 0 stands for all
    // rounds. Without the strict shape a single-output model gives one value per row, as the loop
    // below reads them.
    const char* pConfig = "{\"type\": 0, \"training\": false, \"iteration_begin\": 0, \"iteration_end\": 0, "
                          "\"strict_shape\": false}";
    const bst_ulong* pShape = nullptr;
    bst_ulong iDimension = 0;
    const float* pResult = nullptr;
    // The result array belongs to the booster and lasts until its next prediction, so the values
    // are used at once and not freed.
    Check(XGBoosterPredictFromDMatrix(m_pBooster, matrix.Get(), pConfig, &pShape, &iDimension, &pResult),
          "XGBoost failed to predict");
    for (size_t r = 0; r < iRowNum; ++r) {
        const double dMinutes = m_calibration.Apply(ApplyLinearTerm(m_vLinear, vRows.data() + r * iColumnNum)) +
                                static_cast<double>(pResult[r]);
        // Neither stage is bounded by itself. With training times from 12 to 95 minutes, 88 from
        // the first stage plus 9.5 from the trees gives 95, not 97.5.
        vMinutes[r] = std::clamp(dMinutes, m_dLowest, m_dHighest);
    }
    return vMinutes;
}

std::string CRetentionRegressor::TreesJson() const
{
    bst_ulong iLength = 0;
    const char* pText = nullptr;
    Check(XGBoosterSaveModelToBuffer(m_pBooster, "{\"format\": \"json\"}", &iLength, &pText),
          "XGBoost could not write the model");
    // The buffer belongs to the booster, so the text is copied out, by length.
    return std::string(pText, iLength);
}

// Rebuilds a regressor from stored parts. vLinear must already have the length the rows call for,
// which FromJson checks before it calls. The messages start with "its" because FromJson puts the
// model's path in front of them.
CRetentionRegressor CRetentionRegressor::FromParts(std::vector<double> vLinear, CMonotoneMap calibration,
                                                   std::vector<int> vTreeColumns, const std::string& strTreesJson,
                                                   int iColumnNum, double dLowest, double dHighest, int iThreads)
{
    CRetentionRegressor model;
    if (calibration.m_vX.empty() || calibration.m_vX.size() != calibration.m_vY.size() ||
        !std::is_sorted(calibration.m_vX.begin(), calibration.m_vX.end())) {
        throw CError::ToolInput("its calibration has no rising knots");
    }
    model.m_calibration = std::move(calibration);
    // CMatrix uses these numbers to index into a row without a check, so one out of range would
    // read past it.
    for (int j : vTreeColumns) {
        if (j < 0 || j >= iColumnNum) {
            throw CError::ToolInput("its tree column " + std::to_string(j) + " is not one of its " +
                                    std::to_string(iColumnNum) + " features");
        }
    }
    model.m_vTreeColumns = std::move(vTreeColumns);
    model.m_dLowest = dLowest;
    model.m_dHighest = dHighest;
    model.m_vLinear = std::move(vLinear);
    model.m_iColumnNum = iColumnNum;
    Check(XGBoosterCreate(nullptr, 0, &model.m_pBooster), "XGBoost could not create a model");
    Check(XGBoosterLoadModelFromBuffer(model.m_pBooster, strTreesJson.data(), strTreesJson.size()),
          "XGBoost could not read the trees");
    // The number of threads is the caller's choice and not a property of the model, so it is set
    // after loading.
    SetParam(model.m_pBooster, "nthread", std::to_string(iThreads));
    return model;
}

std::string CRetentionModel::ToJson() const
{
    // The ordered type writes the keys in the order they are added here, not alphabetically.
    nlohmann::ordered_json json;
    json["format"] = kRetentionModelFormat;
    json["gradient"] = {
        {"first_minutes", m_dFirstMinutes}, {"last_minutes", m_dLastMinutes}, {"length_minutes", m_dGradientMinutes}};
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
    json["calibration"] = {{"linear_values", m_regressor.Calibration().m_vX},
                           {"minutes", m_regressor.Calibration().m_vY},
                           {"outside_slope", m_regressor.Calibration().m_dOutsideSlope}};
    json["prediction_range_minutes"] = {m_regressor.Lowest(), m_regressor.Highest()};
    json["tree_columns"] = m_regressor.TreeColumns();
    // The observed peptides in sequence order, so that one training gives one file.
    std::vector<const std::pair<const std::string, CObservedRetention>*> vObserved;
    for (const auto& entry : m_mapObserved) {
        vObserved.push_back(&entry);
    }
    std::sort(vObserved.begin(), vObserved.end(), [](const auto* pA, const auto* pB) { return pA->first < pB->first; });
    nlohmann::ordered_json observed = nlohmann::ordered_json::array();
    for (const auto* pEntry : vObserved) {
        // An entry is a plain array of form, minutes and number of runs; FromJson reads it by
        // position, so the order is part of the format.
        observed.push_back({pEntry->first, pEntry->second.m_dMinutes, pEntry->second.m_iRunNum});
    }
    json["observed"] = observed;
    // The trees' text is parsed first so that it is embedded as JSON and not as one long quoted
    // string; FromJson dumps it back to text for XGBoost.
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
    // The at() calls throw on a missing key and get() on a wrong type, so the fields need no
    // checks of their own; the handlers below turn both into a message with the path.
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
        // The linear fits and rows assume 152 weights, the intercept and 151 columns; a longer
        // vector would make ApplyLinearTerm read columns that are not linear ones.
        if (vLinear.size() != CRetentionFeatures::kLinearColumnNum + 1) {
            throw CError::ToolInput(strNot + "its linear term has " + std::to_string(vLinear.size()) + " weights, not " +
                                    std::to_string(CRetentionFeatures::kLinearColumnNum + 1));
        }
        for (const auto& entry : json.at("observed")) {
            // If a form is listed twice, the later entry replaces the earlier one.
            model.m_mapObserved[entry.at(0).get<std::string>()] =
                CObservedRetention{entry.at(1).get<double>(), entry.at(2).get<int>()};
        }
        const auto& range = json.at("prediction_range_minutes");
        const auto& calibration = json.at("calibration");
        CMonotoneMap map{calibration.at("linear_values").get<std::vector<double>>(),
                         calibration.at("minutes").get<std::vector<double>>(),
                         calibration.at("outside_slope").get<double>()};
        // The number of features is taken from the stored names, and FromParts checks the tree
        // columns against it.
        model.m_regressor = CRetentionRegressor::FromParts(
            std::move(vLinear), std::move(map), json.at("tree_columns").get<std::vector<int>>(), json.at("trees").dump(),
            static_cast<int>(model.m_vFeatureNames.size()), range.at(0).get<double>(), range.at(1).get<double>(), iThreads);
    } catch (const nlohmann::json::exception& e) {
        const std::string strWhat = e.what();
        // The library's messages open with a bracketed identifier; what follows the first space is
        // kept, such as "key 'runs' not found". If there is no space, npos + 1 is 0 and the whole
        // text stays.
        throw CError::ToolInput(strNot + strWhat.substr(strWhat.find(' ') + 1));
    } catch (const CError& e) {
        // The message about the number of weights already starts with the path and passes
        // unchanged; those of FromParts lack it and get it here.
        if (std::string(e.what()).rfind(strPath, 0) == 0) {
            throw;
        }
        throw CError::ToolInput(strNot + e.what());
    }
    // A window of 0 is accepted, a gradient length of 0 is not. The negated comparisons also
    // refuse NaN.
    if (!(model.m_dGradientMinutes > 0.0) || !(model.m_dDeltaT95 >= 0.0)) {
        throw CError::ToolInput(strNot + "its gradient length or window is not a positive number");
    }
    return model;
}

CRetentionModel CRetentionModel::Load(const std::string& strPath, int iThreads)
{
    // The file is opened in binary mode so that its bytes reach the parser unchanged on every
    // platform.
    std::ifstream ifs(strPath, std::ios::binary);
    if (!ifs.is_open()) {
        throw CError::ToolInput("Cannot open the retention time model " + strPath);
    }
    std::ostringstream oss;
    oss << ifs.rdbuf();
    // The path goes along for the error messages; FromJson does not open the file again.
    return FromJson(oss.str(), strPath, iThreads);
}
