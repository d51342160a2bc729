#pragma once
// The trained cleavage model and its file, "CleavageModel.mat": a MAT-file (level 5) that MATLAB,
// GNU Octave and Python's scipy.io open as they are, so a model can also be trained elsewhere.
//
// The model is a logistic regression over the 168 one-hot values of a site: the eight residues
// around the K or R, 21 letters each. Variables of the file:
//   ModelType          char    "logistic"
//   Weights            double  1 x 168 (a 168 x 1 column is read too)
//   Bias               double  1 x 1
//   LetterOrder        char    "ANKDCQEGIRLMFPSTWYVHZ", the letter order inside each block of 21
//   FeatureNum         double  1 x 1, 168
//   Cost               double  1 x 1, the regularisation C used in training      (optional)
//   TrainPositives     double  1 x 1, cleavage sites in the training set          (optional)
//   TrainNegatives     double  1 x 1, likely missed sites in the training set     (optional)
//   CrossValidatedAUC  double  1 x 1, the cross-validated ROC AUC of the training (optional)
// Numeric variables of another real numeric class (single, integers) are read as doubles.
#include <string>
#include <vector>

// The layout of a site's values, which the encoder of the cleavage sites (cleavage/NineMerCode.h)
// checks at compile time that it shares: 8 blocks of 21 letters, in this letter order.
constexpr int kCleavageModelFeatureNum = 168;
constexpr const char* kCleavageModelLetterOrder = "ANKDCQEGIRLMFPSTWYVHZ";
constexpr const char* kCleavageModelType = "logistic";
constexpr const char* kCleavageModelFileName = "CleavageModel.mat";

class CCleavageModel {
public:
    std::string m_strModelType = kCleavageModelType;
    std::vector<double> m_vWeights = std::vector<double>(kCleavageModelFeatureNum, 0.0);
    double m_dBias = 0.0;
    std::string m_strLetterOrder = kCleavageModelLetterOrder;
    double m_dFeatureNum = kCleavageModelFeatureNum;
    // Training facts; NaN when the file does not hold them.
    double m_dCost;
    double m_dTrainPositives;
    double m_dTrainNegatives;
    double m_dCrossValidatedAUC;

    CCleavageModel();
};

// Writes the model as an uncompressed level-5 MAT-file. On failure throws a CError whose what() is the
// reason, and leaves no partial file behind.
void WriteCleavageModel(const std::string& strPath, const CCleavageModel& model);

// Reads and checks a model file: it must exist, be a MAT-file, hold every required variable with the
// right class and size, name the model type "logistic" and the letter order above, and hold only
// finite weights and bias. On failure throws a CError whose what() is the reason, which names the file
// and the variable (CError::ToolInput: a tool reports it as "Error:\t<reason>").
CCleavageModel ReadCleavageModel(const std::string& strPath);
