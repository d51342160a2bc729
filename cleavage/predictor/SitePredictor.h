#pragma once
// The cleavage site predictor: the one door between the run and the trained cleavage model.
//
// The run initialises it once (the model file "CleavageModel.mat" in the working directory is
// loaded and checked), hands it all site samples in one matrix, and terminates it. Each sample is the
// 168 one-hot values of a site; the answer is, per sample, the probability in [0, 1] that trypsin
// cuts there. A failure throws a CError whose what() is the reason; the caller decides how the run ends.
#include <cstddef>
#include <string>

class CCleavageFeatureMatrix;

#include "cleavage/NineMerCode.h"

constexpr int kSiteFeatureNum = kCleavageFeatureNum;

// Loads "CleavageModel.mat" from the working directory; a model that cannot be used throws, with the
// reason ReadCleavageModel gives.
void InitializeSitePredictor();
// Loads a model file from the path given (tools and tests).
void InitializeSitePredictorFromFile(const std::string& strModelPath);

// The samples of the cleavage feature matrix, kept in their sparse form (the letter of each block);
// pProbabilities receives one probability per sample, in sample order. Throws when the predictor is
// not initialised or the model gives no score for a sample.
void PredictSiteProbabilities(const CCleavageFeatureMatrix& matrix, double* pProbabilities);

// The model the predictor holds: its 168 weights in value order and its bias. False before
// initialisation.
bool GetSitePredictorModel(const double*& pWeights, double& dBias);

// Releases the model; a later prediction needs a new initialisation.
void TerminateSitePredictor();
