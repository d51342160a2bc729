#include "common/LogisticRegression.h"

#include <linear.h>

#include <cstdlib>

#include "common/Report.h"

void CLogisticRows::Reserve(std::size_t iRowNum, std::size_t iValueNum)
{
    m_vValues.reserve(iValueNum);
    m_vRowEnd.reserve(iRowNum);
    m_vPositive.reserve(iRowNum);
}

void CLogisticRows::EndRow(bool bPositive)
{
    m_vRowEnd.push_back(m_vValues.size());
    m_vPositive.push_back(bPositive ? 1 : 0);
}

namespace {

void QuietLiblinear(const char*) {}

// LIBLINEAR takes part of its working memory with malloc and uses it unchecked, so a failed
// allocation there would crash the process instead of throwing. What it needs is known beforehand:
// about six arrays of one entry per row (labels, order, row pointers, per-row cost and margins)
// and a few of one entry per feature. Taking twice that once and giving it back shows it is there.
void EnsureLiblinearMemory(std::size_t iRowNum, std::size_t iFeatureNum)
{
    const std::size_t iBytes = 2 * (iRowNum * 8 * sizeof(double) + iFeatureNum * 16 * sizeof(double)) + (1 << 16);
    // volatile: the compiler may not drop an allocation that is only freed again.
    void* volatile pProbe = std::malloc(iBytes);
    if (pProbe == nullptr) {
        ThrowOutOfMemory();
    }
    std::free(pProbe);
}

} // namespace

// Friend of CLogisticRows: lays the rows out as LIBLINEAR's problem.
class CLogisticTrainer {
public:
    explicit CLogisticTrainer(const CLogisticRows& rows) : m_rows(rows) {}

    // One node per value (LIBLINEAR counts features from 1), the bias node (the feature after the
    // last, value 1) and the end mark.
    problem Layout()
    {
        const std::size_t iRowNum = m_rows.RowNum();
        m_vNodes.reserve(m_rows.m_vValues.size() + 2 * iRowNum);
        m_vRowNodes.resize(iRowNum);
        m_vY.resize(iRowNum);
        std::size_t iValue = 0;
        for (std::size_t r = 0; r < iRowNum; ++r) {
            m_vRowNodes[r] = m_vNodes.data() + m_vNodes.size();
            for (; iValue < m_rows.m_vRowEnd[r]; ++iValue) {
                m_vNodes.push_back({m_rows.m_vValues[iValue].m_iFeature + 1, m_rows.m_vValues[iValue].m_dValue});
            }
            m_vNodes.push_back({m_rows.m_iFeatureNum + 1, 1.0});
            m_vNodes.push_back({-1, 0.0});
            m_vY[r] = m_rows.m_vPositive[r] != 0 ? 1.0 : -1.0;
        }
        problem prob{};
        prob.l = static_cast<int>(iRowNum);
        prob.n = m_rows.m_iFeatureNum + 1;
        prob.y = m_vY.data();
        prob.x = m_vRowNodes.data();
        prob.bias = 1.0;
        return prob;
    }

private:
    const CLogisticRows& m_rows;
    std::vector<feature_node> m_vNodes;
    std::vector<feature_node*> m_vRowNodes;
    std::vector<double> m_vY;
};

bool TrainLogisticRegression(const CLogisticRows& rows, const CLogisticSettings& settings, CLogisticWeights& weights,
                             std::string& strError)
{
    CLogisticTrainer trainer(rows);
    const problem prob = trainer.Layout();
    parameter param{};
    param.solver_type = L2R_LR;
    param.eps = settings.m_dTolerance;
    param.C = settings.m_dCost;
    if (const char* pProblem = check_parameter(&prob, &param)) {
        strError = std::string("LIBLINEAR refused the parameters: ") + pProblem;
        return false;
    }
    set_print_string_function(QuietLiblinear);
    EnsureLiblinearMemory(rows.RowNum(), static_cast<std::size_t>(prob.n));
    model* pModel = train(&prob, &param);
    if (pModel == nullptr) {
        strError = "LIBLINEAR could not train the model";
        return false;
    }
    // LIBLINEAR's decision function is written for the class of its first row; take the positive one.
    int aLabels[2] = {0, 0};
    get_labels(pModel, aLabels);
    const int iLabelIndex = aLabels[0] == 1 ? 0 : 1;
    weights.m_vWeights.assign(static_cast<std::size_t>(rows.FeatureNum()), 0.0);
    for (int j = 0; j < rows.FeatureNum(); ++j) {
        weights.m_vWeights[static_cast<std::size_t>(j)] = get_decfun_coef(pModel, j + 1, iLabelIndex);
    }
    weights.m_dBias = get_decfun_bias(pModel, iLabelIndex);
    free_and_destroy_model(&pModel);
    return true;
}
