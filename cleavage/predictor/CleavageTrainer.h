#pragma once
// Training of the cleavage model: L2-regularised logistic regression with a bias term over the 168
// one-hot values of a site, and its stratified k-fold cross-validated ROC AUC.
#include <cstdint>
#include <string>
#include <vector>

#include "results/CleavageModelFile.h"
#include "cleavage/predictor/CleavageTrainSet.h"
#include "common/RankingMeasures.h" // RocAuc, the figure of the cross-validation

// Trains on the sites vRows of the set (all sites when vRows is empty): minimises
// 0.5 |w|^2 + 0.5 b^2 + C * sum log(1 + exp(-y (w.x + b))), y = +1 for label 1 and -1 for label 0.
// Returns false with a reason when the rows do not hold both classes or the cost is not positive.
bool TrainCleavageWeights(const CCleavageTrainSet& trainSet, const std::vector<size_t>& vRows, double dCost,
                          std::vector<double>& vWeights, double& dBias, std::string& strError);

// Bias plus the weights of the site's ones: the log-odds that site k is a cleavage site.
double CleavageScore(const CCleavageTrainSet& trainSet, size_t k, const std::vector<double>& vWeights, double dBias);

class CCrossValidation {
public:
    std::vector<double> m_vFoldAUC;
    double m_dMeanAUC = 0.0;
    // Per site, in set order: the fold (1 to K) it was held out in, and the probability that it is
    // cut as predicted by the model trained on the other folds.
    std::vector<int> m_vFoldOf;
    std::vector<double> m_vOutOfFoldProbability;
};

// Identical sites (the same 168 values, that is the same eight residues around the K/R) form one
// group: the group index of every site, numbered in the order of first appearance.
std::vector<size_t> IdenticalSiteGroups(const CCleavageTrainSet& trainSet);

// Grouped stratified k-fold cross-validation: identical sites are never on both sides of a fold, even
// when several pooled files hold them. Each group is given the class of most of its sites (ties:
// cleavage site); the groups of each class, in order of first appearance, are shuffled with MT19937
// seeded with iSeed and dealt to the folds in turn. Each fold is scored by a model trained on the
// other folds. Needs 2 <= iFolds and at least iFolds sites and iFolds groups of each class. When
// every site is distinct this is the plain stratified split.
bool CrossValidateCleavageModel(const CCleavageTrainSet& trainSet, double dCost, int iFolds, std::uint32_t iSeed,
                                CCrossValidation& result, std::string& strError);

// One cost cross-validated while choosing among several.
class CCostTrial {
public:
    double m_dCost = 0.0;
    bool m_bDone = false;
    double m_dMeanAUC = 0.0;
    std::string m_strError; // why the cross-validation was not done, when it was not
};

// The cost the model is trained with, and the cross-validation that chose it.
class CCostChoice {
public:
    double m_dCost = 0.0;
    bool m_bValidated = false;
    CCrossValidation m_validation;
    // When no cost could be cross-validated: the reason given for the last one tried.
    std::string m_strError;
    std::vector<CCostTrial> m_vTrials;
};

// Cross-validates the set with each cost in turn (all with the same folds) and keeps the cost of the
// best mean ROC AUC, the first of equals. When none can be cross-validated the first cost is kept,
// unvalidated. vCosts holds at least one cost.
CCostChoice ChooseCleavageCost(const CCleavageTrainSet& trainSet, const std::vector<double>& vCosts, int iFolds,
                               std::uint32_t iSeed);

// How a model transfers to a source (a run's training file or a peptide table) it has not seen.
class CSourceTransfer {
public:
    size_t m_iSource = 0;
    size_t m_iPositiveNum = 0; // sites of the held-out source
    size_t m_iNegativeNum = 0;
    size_t m_iTrainSiteNum = 0; // sites the model was trained on
    double m_dAUC = 0.0;        // NaN when it could not be computed
    std::string m_strNote;      // why not, when it was not
};

// Leave-one-source-out: for every source of a pooled set, a model trained on the other sources,
// without any site identical to one of the held-out source, scores the held-out source's sites.
std::vector<CSourceTransfer> LeaveOneSourceOut(const CCleavageTrainSet& trainSet, double dCost);

// The ROC AUC of a given model on every site of the set.
double ModelAUC(const CCleavageTrainSet& trainSet, const std::vector<double>& vWeights, double dBias);

// The probability of a cut from the log-odds score.
double CutProbability(double dScore);

// Trains on the whole set and fills the model with the weights and the training facts
// (cost, class counts, the AUC given). A set the weights cannot be trained on throws a CError whose
// what() is the reason.
CCleavageModel TrainCleavageModel(const CCleavageTrainSet& trainSet, double dCost, double dCrossValidatedAUC);
