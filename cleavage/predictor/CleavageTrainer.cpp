/*
 * Fits a logistic regression to the sites of a training set and measures how well it ranks sites
 * it was not fitted on. TrainCleavageWeights does every fit: cross-validation,
 * leave-one-source-out and the final model call it with different rows, and CleavageScore turns
 * the weights into the scores that RocAuc ranks. Identical sites share a group index, and both
 * validations keep a group whole, so that no copy of a test site is trained on. Failures come back
 * as false or as a note with a reason, except in TrainCleavageModel, which throws.
 */
#include "cleavage/predictor/CleavageTrainer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <unordered_map>

#include "cleavage/predictor/SitePredictor.h"
#include "common/LogisticRegression.h"
#include "common/Error.h"
#include "common/SeededShuffle.h"

namespace {

// LIBLINEAR's stopping tolerance: tighter than its command-line default of 0.01, so that the weights
// are close to the optimum; the problem is small (nine values per site) and this costs little.
constexpr double kTolerance = 1e-4;

} // namespace

bool TrainCleavageWeights(const CCleavageTrainSet& trainSet, const std::vector<size_t>& vRows, double dCost,
                          std::vector<double>& vWeights, double& dBias, std::string& strError)
{
    // The negated comparison also refuses NaN, for which dCost > 0.0 is false.
    if (!(dCost > 0.0) || !std::isfinite(dCost)) {
        strError = "the cost C must be a positive number";
        return false;
    }
    std::vector<size_t> vAll;
    const std::vector<size_t>* pRows = &vRows;
    // An empty list means the whole set, so a caller whose own selection came out empty must not
    // pass it on.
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

    // Each site is its one-valued features.
    size_t iValueNum = 0;
    size_t iPositives = 0;
    for (size_t k : vUse) {
        iValueNum += trainSet.m_vRowStart[k + 1] - trainSet.m_vRowStart[k];
        iPositives += trainSet.m_vLabels[k];
    }
    // Also refuses an empty set, where both counts are 0. The sum above counts positives because
    // labels are 0 or 1.
    if (iPositives == 0 || iPositives == vUse.size()) {
        strError = "the training sites do not hold both classes";
        return false;
    }
    CLogisticRows rows(kSiteFeatureNum);
    rows.Reserve(vUse.size(), iValueNum);
    for (size_t k : vUse) {
        for (size_t j = trainSet.m_vRowStart[k]; j < trainSet.m_vRowStart[k + 1]; ++j) {
            rows.AddValue(trainSet.m_vOnes[j], 1.0);
        }
        rows.EndRow(trainSet.m_vLabels[k] == 1);
    }
    CLogisticSettings settings;
    settings.m_dCost = dCost;
    settings.m_dTolerance = kTolerance;
    CLogisticWeights weights;
    if (!TrainLogisticRegression(rows, settings, weights, strError)) {
        return false;
    }
    vWeights = std::move(weights.m_vWeights);
    dBias = weights.m_dBias;
    return true;
}

double CleavageScore(const CCleavageTrainSet& trainSet, size_t k, const std::vector<double>& vWeights, double dBias)
{
    double dScore = dBias;
    // The values are 0 or 1, so the dot product is a sum over the ones: bias -0.5 with weights 1.2
    // and 0.3 gives 1.0.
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
        // The key is the raw bytes of the site's indexes; a zero byte is legal in a std::string.
        // The label is left out, so copies with opposite labels share a group.
        strKey.assign(trainSet.m_vOnes.begin() + static_cast<std::ptrdiff_t>(trainSet.m_vRowStart[k]),
                      trainSet.m_vOnes.begin() + static_cast<std::ptrdiff_t>(trainSet.m_vRowStart[k + 1]));
        // emplace keeps an existing entry, so a new key gets the next free number and a known one
        // its old number: sites X, Y, X give 0, 1, 0.
        vGroupOf[k] = mapGroupOf.emplace(strKey, mapGroupOf.size()).first->second;
    }
    return vGroupOf;
}

double CutProbability(double dScore)
{
    // Score 0 gives 0.5 and 2 about 0.88. For a very negative score exp overflows to infinity and
    // the result is 0, not NaN.
    return 1.0 / (1.0 + std::exp(-dScore));
}

// Memory that cannot be had leaves the trainer's steps as std::bad_alloc, which the frame of the tool
// reports with the program's own out-of-memory message and status.
bool CrossValidateCleavageModel(const CCleavageTrainSet& trainSet, double dCost, int iFolds, std::uint32_t iSeed,
                                CCrossValidation& result, std::string& strError)
{
    // Cleared first, and to be used only when the return is true: a fold that cannot be trained
    // leaves the earlier folds filled in. The mean is set last, so it stays 0 on failure.
    result = CCrossValidation();
    if (iFolds < 2) {
        strError = "cross-validation needs at least 2 folds";
        return false;
    }
    const size_t iFoldNum = static_cast<size_t>(iFolds);
    if (trainSet.m_iPositiveNum < iFoldNum || trainSet.m_iNegativeNum < iFoldNum) {
        strError = "cross-validation with " + std::to_string(iFolds) + " folds needs at least " + std::to_string(iFolds) +
                   " sites of each class";
        return false;
    }
    // The class of each group: that of most of its sites.
    const std::vector<size_t> vGroupOf = IdenticalSiteGroups(trainSet);
    // Group numbers have no gaps, so the highest plus one is their count; an empty set has no
    // element to dereference.
    const size_t iGroupNum = trainSet.SiteNum() == 0 ? 0 : *std::max_element(vGroupOf.begin(), vGroupOf.end()) + 1;
    std::vector<long long> vBalance(iGroupNum, 0);
    for (size_t k = 0; k < trainSet.SiteNum(); ++k) {
        // Three cut and two missed copies give +1, a cleavage group; a tie gives 0, which the >= 0
        // below also takes as cleavage.
        vBalance[vGroupOf[k]] += trainSet.m_vLabels[k] == 1 ? 1 : -1;
    }
    // Stratified folds: the groups of each class are shuffled on their own, one engine for both
    // classes in turn, and dealt out in turn.
    std::mt19937 engine(iSeed);
    std::vector<size_t> vFoldOfGroup(iGroupNum);
    // Class 0 draws from the engine first; swapping the order would give other folds for the same
    // seed.
    for (unsigned char cClass = 0; cClass <= 1; ++cClass) {
        std::vector<size_t> vClass;
        for (size_t g = 0; g < iGroupNum; ++g) {
            if ((vBalance[g] >= 0) == (cClass == 1)) {
                vClass.push_back(g);
            }
        }
        // Every fold thus gets a group of each class, and a group holds at least one site of its
        // own class, so both the test and the training sites of a fold hold both classes.
        if (vClass.size() < iFoldNum) {
            strError = "cross-validation with " + std::to_string(iFolds) + " folds needs at least " +
                       std::to_string(iFolds) + " distinct sites of each class";
            return false;
        }
        SeededShuffle(engine, vClass);
        for (size_t i = 0; i < vClass.size(); ++i) {
            // Seven groups in three folds go 3, 2, 2. Groups are balanced, not sites, so a group
            // with many copies makes its fold larger.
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
            // The raw score is ranked rather than the probability, which rounds to 1 for high
            // scores and would create ties.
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
        // Each call seeds its engine anew from iSeed, which is what gives all costs the same
        // folds.
        trial.m_bDone = CrossValidateCleavageModel(trainSet, dCost, iFolds, iSeed, candidate, trial.m_strError);
        trial.m_dMeanAUC = candidate.m_dMeanAUC;
        if (!trial.m_bDone) {
            // Set by any failed cost, even if another succeeds, so check m_bValidated before
            // reading it as the outcome.
            choice.m_strError = trial.m_strError;
        } else if (!choice.m_bValidated || candidate.m_dMeanAUC > choice.m_validation.m_dMeanAUC) {
            // The strict comparison keeps the earlier of equals: means 0.84, 0.86, 0.86 keep the
            // second cost.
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
        // This pass must finish before training sites are picked, since a copy in another source
        // may come earlier in the set. If source 0 holds groups 0 and 1 and source 1 holds 1 and
        // 2, holding out source 0 leaves only group 2.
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
        // Stays NaN in each branch below that sets a note.
        transfer.m_dAUC = std::numeric_limits<double>::quiet_NaN();
        std::vector<double> vWeights;
        double dBias = 0.0;
        std::string strError;
        // Must be tested first: TrainCleavageWeights would take the empty list as the whole set
        // and fit on the held-out sites. A set with a single source ends here.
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
    // Filled in set order, so that the set's own labels match by index. On the sites the model was
    // fitted on, the result shows fit, not performance on new sites.
    std::vector<double> vScores(trainSet.SiteNum());
    for (size_t k = 0; k < trainSet.SiteNum(); ++k) {
        vScores[k] = CleavageScore(trainSet, k, vWeights, dBias);
    }
    return RocAuc(vScores, trainSet.m_vLabels);
}

CCleavageModel TrainCleavageModel(const CCleavageTrainSet& trainSet, double dCost, double dCrossValidatedAUC)
{
    CCleavageModel model;
    std::string strError;
    // The empty list selects every site. The AUC given is stored, not recomputed, so it describes
    // this model only if it was validated with the same set and cost.
    if (!TrainCleavageWeights(trainSet, {}, dCost, model.m_vWeights, model.m_dBias, strError)) {
        throw CError::ToolInput(strError);
    }
    model.m_dCost = dCost;
    model.m_dTrainPositives = static_cast<double>(trainSet.m_iPositiveNum);
    model.m_dTrainNegatives = static_cast<double>(trainSet.m_iNegativeNum);
    model.m_dCrossValidatedAUC = dCrossValidatedAUC;
    return model;
}
