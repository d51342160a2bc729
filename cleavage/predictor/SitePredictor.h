#pragma once
// The cleavage site predictor: the one door between the run and the trained cleavage model.
//
// The run initialises it once (the model file "CleavageModel.mat" in the working directory is
// loaded and checked), hands it all site samples in one matrix, and terminates it. Each sample is the
// 168 one-hot values of a site; the answer is, per sample, the probability in [0, 1] that trypsin
// cuts there. A failure comes back as false with a reason; the caller decides how the run ends.
#include <cstddef>
#include <string>

class CCleavageFeatureMatrix;

#include "cleavage/NineMerCode.h"

constexpr int kSiteFeatureNum = kCleavageFeatureNum;

// Loads "CleavageModel.mat" from the working directory.
bool InitializeSitePredictor(std::string& strReason);
// Loads a model file from the path given (tools and tests).
bool InitializeSitePredictorFromFile(const std::string& strModelPath, std::string& strReason);

// The samples of the cleavage feature matrix, kept in their sparse form (the letter of each block);
// pProbabilities receives one probability per sample, in sample order. Fails when the predictor is
// not initialised or the model gives no score for a sample.
bool PredictSiteProbabilities(const CCleavageFeatureMatrix& matrix, double* pProbabilities, std::string& strReason);

// The model the predictor holds: its 168 weights in value order and its bias. False before
// initialisation.
bool GetSitePredictorModel(const double*& pWeights, double& dBias);

// Releases the model; a later prediction needs a new initialisation.
void TerminateSitePredictor();
