#pragma once
// Training of the cleavage model: L2-regularised logistic regression with a bias term over the 168
// one-hot values of a site, and its stratified k-fold cross-validated ROC AUC.
#include <cstdint>
#include <string>
#include <vector>

#include "cleavage/predictor/CleavageModelFile.h"
#include "cleavage/predictor/CleavageTrainSet.h"

// Trains on the sites vRows of the set (all sites when vRows is empty): minimises
// 0.5 |w|^2 + 0.5 b^2 + C * sum log(1 + exp(-y (w.x + b))), y = +1 for label 1 and -1 for label 0.
// Returns false with a reason when the rows do not hold both classes or the cost is not positive.
bool TrainCleavageWeights(const CCleavageTrainSet& trainSet, const std::vector<size_t>& vRows, double dCost,
                          std::vector<double>& vWeights, double& dBias, std::string& strError);

// Bias plus the weights of the site's ones: the log-odds that site k is a cleavage site.
double CleavageScore(const CCleavageTrainSet& trainSet, size_t k, const std::vector<double>& vWeights, double dBias);

// Area under the ROC curve of scores against labels (1 positive, 0 negative); tied scores count half.
// NaN when one class is absent.
double RocAUC(const std::vector<double>& vScores, const std::vector<unsigned char>& vLabels);

class CCrossValidation {
public:
    std::vector<double> m_vFoldAUC;
    double m_dMeanAUC = 0.0;
};

// Stratified k-fold cross-validation: the sites of each class are shuffled with MT19937 seeded with
// iSeed and dealt to the folds in turn; each fold is scored by a model trained on the other folds.
// Needs at least iFolds sites of each class and 2 <= iFolds.
bool CrossValidateCleavageModel(const CCleavageTrainSet& trainSet, double dCost, int iFolds, std::uint32_t iSeed,
                                CCrossValidation& result, std::string& strError);

// Trains on the whole set and fills the model with the weights and the training facts
// (cost, class counts, the AUC given).
bool TrainCleavageModel(const CCleavageTrainSet& trainSet, double dCost, double dCrossValidatedAUC,
                        CCleavageModel& model, std::string& strError);
