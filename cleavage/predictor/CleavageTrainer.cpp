#include "cleavage/predictor/CleavageTrainer.h"

#include <linear.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <numeric>
#include <random>
#include <unordered_map>

#include "cleavage/predictor/SitePredictor.h"
#include "common/Report.h"

namespace {

void QuietLiblinear(const char*) {}

// LIBLINEAR takes part of its working memory with malloc and uses it unchecked, so a failed
// allocation there would crash the process instead of throwing. What it needs is known beforehand:
// about six arrays of one entry per site (labels, order, row pointers, per-site cost and margins)
// and a few of one entry per feature. Taking twice that once and giving it back shows it is there.
void EnsureLiblinearMemory(size_t iSiteNum, size_t iFeatureNum)
{
    const size_t iBytes = 2 * (iSiteNum * 8 * sizeof(double) + iFeatureNum * 16 * sizeof(double)) + (1 << 16);
    // volatile: the compiler may not drop an allocation that is only freed again.
    void* volatile pProbe = std::malloc(iBytes);
    if (pProbe == nullptr) {
        ThrowOutOfMemory();
    }
    std::free(pProbe);
}

// LIBLINEAR's stopping tolerance: tighter than its command-line default of 0.01, so that the weights
// are close to the optimum; the problem is small (nine values per site) and this costs little.
constexpr double kTolerance = 1e-4;

} // namespace

bool TrainCleavageWeights(const CCleavageTrainSet& trainSet, const std::vector<size_t>& vRows, double dCost,
                          std::vector<double>& vWeights, double& dBias, std::string& strError)
{
    if (!(dCost > 0.0) || !std::isfinite(dCost)) {
        strError = "the cost C must be a positive number";
        return false;
    }
    std::vector<size_t> vAll;
    const std::vector<size_t>* pRows = &vRows;
    if (vRows.empty()) {
        vAll.resize(trainSet.SiteNum());
        std::iota(vAll.begin(), vAll.end(), size_t{0});
        pRows = &vAll;
    }
    const std::vector<size_t>& vUse = *pRows;
    if (vUse.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        strError = "the training set has too many sites";
        return false;
    }

    // One node per one-valued feature (LIBLINEAR counts features from 1), the bias node
    // (index 169, value 1) and the terminator.
    size_t iNodeNum = 0;
    size_t iPositives = 0;
    for (size_t k : vUse) {
        iNodeNum += trainSet.m_vRowStart[k + 1] - trainSet.m_vRowStart[k] + 2;
        iPositives += trainSet.m_vLabels[k];
    }
    if (iPositives == 0 || iPositives == vUse.size()) {
        strError = "the training sites do not hold both classes";
        return false;
    }
    std::vector<feature_node> vNodes;
    vNodes.reserve(iNodeNum);
    std::vector<feature_node*> vRowNodes(vUse.size());
    std::vector<double> vY(vUse.size());
    for (size_t r = 0; r < vUse.size(); ++r) {
        const size_t k = vUse[r];
        vRowNodes[r] = vNodes.data() + vNodes.size();
        for (size_t j = trainSet.m_vRowStart[k]; j < trainSet.m_vRowStart[k + 1]; ++j) {
            vNodes.push_back({trainSet.m_vOnes[j] + 1, 1.0});
        }
        vNodes.push_back({kSiteFeatureNum + 1, 1.0});
        vNodes.push_back({-1, 0.0});
        vY[r] = trainSet.m_vLabels[k] == 1 ? 1.0 : -1.0;
    }

    problem prob{};
    prob.l = static_cast<int>(vUse.size());
    prob.n = kSiteFeatureNum + 1;
    prob.y = vY.data();
    prob.x = vRowNodes.data();
    prob.bias = 1.0;

    parameter param{};
    param.solver_type = L2R_LR;
    param.eps = kTolerance;
    param.C = dCost;
    param.nr_weight = 0;
    param.weight_label = nullptr;
    param.weight = nullptr;
    param.p = 0.1;
    param.init_sol = nullptr;
    if (const char* pProblem = check_parameter(&prob, &param)) {
        strError = std::string("LIBLINEAR refused the parameters: ") + pProblem;
        return false;
    }
    set_print_string_function(QuietLiblinear);
    EnsureLiblinearMemory(vUse.size(), static_cast<size_t>(prob.n));
    model* pModel = train(&prob, &param);
    if (pModel == nullptr) {
        strError = "LIBLINEAR could not train the model";
        return false;
    }
    // The decision function of LIBLINEAR is written for its first label; take it for label +1.
    int aLabels[2] = {0, 0};
    get_labels(pModel, aLabels);
    const int iLabelIndex = aLabels[0] == 1 ? 0 : 1;
    vWeights.assign(kSiteFeatureNum, 0.0);
    for (int i = 0; i < kSiteFeatureNum; ++i) {
        vWeights[i] = get_decfun_coef(pModel, i + 1, iLabelIndex);
    }
    dBias = get_decfun_bias(pModel, iLabelIndex);
    free_and_destroy_model(&pModel);
    return true;
}

double CleavageScore(const CCleavageTrainSet& trainSet, size_t k, const std::vector<double>& vWeights, double dBias)
{
    double dScore = dBias;
    for (size_t j = trainSet.m_vRowStart[k]; j < trainSet.m_vRowStart[k + 1]; ++j) {
        dScore += vWeights[trainSet.m_vOnes[j]];
    }
    return dScore;
}

std::vector<size_t> IdenticalSiteGroups(const CCleavageTrainSet& trainSet)
{
    std::unordered_map<std::string, size_t> mapGroupOf;
    std::vector<size_t> vGroupOf(trainSet.SiteNum());
    std::string strKey;
    for (size_t k = 0; k < trainSet.SiteNum(); ++k) {
        strKey.assign(trainSet.m_vOnes.begin() + static_cast<std::ptrdiff_t>(trainSet.m_vRowStart[k]),
                      trainSet.m_vOnes.begin() + static_cast<std::ptrdiff_t>(trainSet.m_vRowStart[k + 1]));
        vGroupOf[k] = mapGroupOf.emplace(strKey, mapGroupOf.size()).first->second;
    }
    return vGroupOf;
}

double CutProbability(double dScore)
{
    return 1.0 / (1.0 + std::exp(-dScore));
}

// The trainer's steps end the process on memory that cannot be had, with the message and status of
// the program's own out-of-memory end: a bad_alloc left to the tool would abort it by a signal.
bool CrossValidateCleavageModel(const CCleavageTrainSet& trainSet, double dCost, int iFolds, std::uint32_t iSeed,
                                CCrossValidation& result, std::string& strError)
try {
    result = CCrossValidation();
    if (iFolds < 2) {
        strError = "cross-validation needs at least 2 folds";
        return false;
    }
    const size_t iFoldNum = static_cast<size_t>(iFolds);
    if (trainSet.m_iPositiveNum < iFoldNum || trainSet.m_iNegativeNum < iFoldNum) {
        strError = "cross-validation with " + std::to_string(iFolds) + " folds needs at least "
            + std::to_string(iFolds) + " sites of each class";
        return false;
    }
    // The class of each group: that of most of its sites.
    const std::vector<size_t> vGroupOf = IdenticalSiteGroups(trainSet);
    const size_t iGroupNum = trainSet.SiteNum() == 0 ? 0 : *std::max_element(vGroupOf.begin(), vGroupOf.end()) + 1;
    std::vector<long long> vBalance(iGroupNum, 0);
    for (size_t k = 0; k < trainSet.SiteNum(); ++k) {
        vBalance[vGroupOf[k]] += trainSet.m_vLabels[k] == 1 ? 1 : -1;
    }
    // Stratified folds: the groups of each class are shuffled on their own (Fisher-Yates, one MT19937
    // draw modulo the remaining count per step, so the split is the same on every platform) and
    // dealt out in turn.
    std::mt19937 engine(iSeed);
    std::vector<size_t> vFoldOfGroup(iGroupNum);
    for (unsigned char cClass = 0; cClass <= 1; ++cClass) {
        std::vector<size_t> vClass;
        for (size_t g = 0; g < iGroupNum; ++g) {
            if ((vBalance[g] >= 0) == (cClass == 1)) {
                vClass.push_back(g);
            }
        }
        if (vClass.size() < iFoldNum) {
            strError = "cross-validation with " + std::to_string(iFolds) + " folds needs at least "
                + std::to_string(iFolds) + " distinct sites of each class";
            return false;
        }
        for (size_t i = vClass.size(); i > 1; --i) {
            const size_t j = static_cast<size_t>(engine()) % i;
            std::swap(vClass[i - 1], vClass[j]);
        }
        for (size_t i = 0; i < vClass.size(); ++i) {
            vFoldOfGroup[vClass[i]] = i % iFoldNum;
        }
    }
    result.m_vFoldOf.resize(trainSet.SiteNum());
    result.m_vOutOfFoldProbability.resize(trainSet.SiteNum());
    double dSum = 0.0;
    for (size_t iFold = 0; iFold < iFoldNum; ++iFold) {
        std::vector<size_t> vTrain;
        std::vector<size_t> vTest;
        for (size_t k = 0; k < trainSet.SiteNum(); ++k) {
            (vFoldOfGroup[vGroupOf[k]] == iFold ? vTest : vTrain).push_back(k);
        }
        std::vector<double> vWeights;
        double dBias = 0.0;
        if (!TrainCleavageWeights(trainSet, vTrain, dCost, vWeights, dBias, strError)) {
            return false;
        }
        std::vector<double> vScores;
        std::vector<unsigned char> vLabels;
        for (size_t k : vTest) {
            const double dScore = CleavageScore(trainSet, k, vWeights, dBias);
            vScores.push_back(dScore);
            vLabels.push_back(trainSet.m_vLabels[k]);
            result.m_vFoldOf[k] = static_cast<int>(iFold) + 1;
            result.m_vOutOfFoldProbability[k] = CutProbability(dScore);
        }
        const double dAUC = RocAuc(vScores, vLabels);
        result.m_vFoldAUC.push_back(dAUC);
        dSum += dAUC;
    }
    result.m_dMeanAUC = dSum / static_cast<double>(iFoldNum);
    return true;
} catch (const std::bad_alloc&) {
    FatalOutOfMemory();
}

CCostChoice ChooseCleavageCost(const CCleavageTrainSet& trainSet, const std::vector<double>& vCosts, int iFolds,
                               std::uint32_t iSeed)
{
    CCostChoice choice;
    choice.m_dCost = vCosts.front();
    for (double dCost : vCosts) {
        CCrossValidation candidate;
        CCostTrial trial;
        trial.m_dCost = dCost;
        trial.m_bDone = CrossValidateCleavageModel(trainSet, dCost, iFolds, iSeed, candidate, trial.m_strError);
        trial.m_dMeanAUC = candidate.m_dMeanAUC;
        if (!trial.m_bDone) {
            choice.m_strError = trial.m_strError;
        } else if (!choice.m_bValidated || candidate.m_dMeanAUC > choice.m_validation.m_dMeanAUC) {
            choice.m_validation = std::move(candidate);
            choice.m_dCost = dCost;
            choice.m_bValidated = true;
        }
        choice.m_vTrials.push_back(std::move(trial));
    }
    return choice;
}

std::vector<CSourceTransfer> LeaveOneSourceOut(const CCleavageTrainSet& trainSet, double dCost)
{
    const std::vector<size_t> vGroupOf = IdenticalSiteGroups(trainSet);
    const size_t iGroupNum = trainSet.SiteNum() == 0 ? 0 : *std::max_element(vGroupOf.begin(), vGroupOf.end()) + 1;
    std::vector<CSourceTransfer> vResults;
    for (size_t iSource = 0; iSource < trainSet.SourceNum(); ++iSource) {
        CSourceTransfer transfer;
        transfer.m_iSource = iSource;
        // Every group the held-out source holds stays out of training, wherever else it occurs.
        std::vector<bool> vHeldOut(iGroupNum, false);
        std::vector<size_t> vTest;
        for (size_t k = 0; k < trainSet.SiteNum(); ++k) {
            if (trainSet.SourceOf(k) == iSource) {
                vHeldOut[vGroupOf[k]] = true;
                vTest.push_back(k);
                ++(trainSet.m_vLabels[k] == 1 ? transfer.m_iPositiveNum : transfer.m_iNegativeNum);
            }
        }
        std::vector<size_t> vTrain;
        for (size_t k = 0; k < trainSet.SiteNum(); ++k) {
            if (!vHeldOut[vGroupOf[k]]) {
                vTrain.push_back(k);
            }
        }
        transfer.m_iTrainSiteNum = vTrain.size();
        transfer.m_dAUC = std::numeric_limits<double>::quiet_NaN();
        std::vector<double> vWeights;
        double dBias = 0.0;
        std::string strError;
        if (vTrain.empty()) {
            transfer.m_strNote = "no other site to train on";
        } else if (!TrainCleavageWeights(trainSet, vTrain, dCost, vWeights, dBias, strError)) {
            transfer.m_strNote = strError;
        } else if (transfer.m_iPositiveNum == 0 || transfer.m_iNegativeNum == 0) {
            transfer.m_strNote = "the held-out sites do not hold both classes";
        } else {
            std::vector<double> vScores;
            std::vector<unsigned char> vLabels;
            for (size_t k : vTest) {
                vScores.push_back(CleavageScore(trainSet, k, vWeights, dBias));
                vLabels.push_back(trainSet.m_vLabels[k]);
            }
            transfer.m_dAUC = RocAuc(vScores, vLabels);
        }
        vResults.push_back(transfer);
    }
    return vResults;
}

double ModelAUC(const CCleavageTrainSet& trainSet, const std::vector<double>& vWeights, double dBias)
{
    std::vector<double> vScores(trainSet.SiteNum());
    for (size_t k = 0; k < trainSet.SiteNum(); ++k) {
        vScores[k] = CleavageScore(trainSet, k, vWeights, dBias);
    }
    return RocAuc(vScores, trainSet.m_vLabels);
}

bool TrainCleavageModel(const CCleavageTrainSet& trainSet, double dCost, double dCrossValidatedAUC,
                        CCleavageModel& model, std::string& strError)
try {
    model = CCleavageModel();
    if (!TrainCleavageWeights(trainSet, {}, dCost, model.m_vWeights, model.m_dBias, strError)) {
        return false;
    }
    model.m_dCost = dCost;
    model.m_dTrainPositives = static_cast<double>(trainSet.m_iPositiveNum);
    model.m_dTrainNegatives = static_cast<double>(trainSet.m_iNegativeNum);
    model.m_dCrossValidatedAUC = dCrossValidatedAUC;
    return true;
} catch (const std::bad_alloc&) {
    FatalOutOfMemory();
}
