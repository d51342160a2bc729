#pragma once
// The cleavage site predictor: the trained cleavage model as a value the stages that predict sites
// are handed.
//
// Each sample is the 168 one-hot values of a site; the answer is, per sample, the probability in
// [0, 1] that trypsin cuts there. A failure throws a CError whose what() is the reason; the caller
// decides how the run ends.
#include <array>
#include <cstddef>
#include <string>

#include "cleavage/NineMerCode.h"

class CCleavageFeatureMatrix;
class CCleavageModel;

constexpr int kSiteFeatureNum = kCleavageFeatureNum;

class CSitePredictor {
public:
    // The model's weights and bias (the model's file has been read and checked).
    explicit CSitePredictor(const CCleavageModel& model);
    // Reads and checks a model file; a model that cannot be used throws, with the reason
    // ReadCleavageModel gives.
    static CSitePredictor FromFile(const std::string& strModelPath);

    // The samples of the cleavage feature matrix, kept in their sparse form (the letter of each
    // block); pProbabilities receives one probability per sample, in sample order. Throws when the
    // model gives no score for a sample or a sample holds a letter outside the letter table.
    void Predict(const CCleavageFeatureMatrix& matrix, double* pProbabilities) const;

    // The 168 weights in value order, and the bias.
    const double* Weights() const { return m_aWeights.data(); }
    double Bias() const { return m_dBias; }

private:
    double m_dBias = 0.0;
    std::array<double, kSiteFeatureNum> m_aWeights = {};
};
