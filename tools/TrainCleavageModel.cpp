// TrainCleavageModel: trains the cleavage model on the training set that a first run of
// ConstructOrvanSeparateTrainSet writes (CCleavagePredictorTrainXY.txt) and saves it as
// CleavageModel.mat, the file a second run needs to go on to the detectability sets.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "cleavage/predictor/CleavageModelFile.h"
#include "cleavage/predictor/CleavageTrainSet.h"
#include "cleavage/predictor/CleavageTrainer.h"

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& strMessage)
{
    std::cerr << "Error:\t" << strMessage << "\n";
    return 1;
}

std::string FixedText(double d, int iDecimals)
{
    char acBuffer[64];
    std::snprintf(acBuffer, sizeof acBuffer, "%.*f", iDecimals, d);
    return acBuffer;
}

// The model file goes beside the training file unless --output names a file or a directory.
std::string ModelPath(const std::string& strTrainPath, const std::string& strOutput)
{
    if (strOutput.empty()) {
        return (fs::path(strTrainPath).parent_path() / kCleavageModelFileName).string();
    }
    std::error_code ec;
    if (fs::is_directory(strOutput, ec)) {
        return (fs::path(strOutput) / kCleavageModelFileName).string();
    }
    return strOutput;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Trains the trypsin cleavage model (L2-regularised logistic regression over the eight\n"
                 "residues around each K/R site) on CCleavagePredictorTrainXY.txt and writes\n"
                 "CleavageModel.mat, by default into the directory of the training file."};
    std::string strTrainPath;
    std::string strOutput;
    double dCost = 1.0;
    int iFolds = 5;
    std::uint32_t iSeed = 0;
    app.add_option("TRAINING_FILE", strTrainPath, "CCleavagePredictorTrainXY.txt of a first run")->required();
    app.add_option("-c,--cost", dCost, "regularisation C of the logistic regression")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("-k,--folds", iFolds, "folds of the stratified cross-validation")
        ->check(CLI::Range(2, 1000))
        ->capture_default_str();
    app.add_option("--seed", iSeed, "seed of the fold split")->capture_default_str();
    app.add_option("-o,--output", strOutput, "model file to write, or a directory to write CleavageModel.mat into");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int iStatus = app.exit(e);
        return iStatus == 0 ? 0 : 2;
    }
    if (!std::isfinite(dCost)) {
        return Fail("the cost must be a finite positive number");
    }

    std::ifstream ifs(strTrainPath, std::ios::binary);
    if (!ifs.is_open()) {
        return Fail("Cannot open " + strTrainPath);
    }
    CCleavageTrainSet trainSet;
    std::string strError;
    if (!ReadCleavageTrainSet(ifs, strTrainPath, trainSet, strError)) {
        return Fail(strError);
    }
    std::cout << "Read " << trainSet.SiteNum() << " training sites from " << strTrainPath << "\n"
              << "Cleavage sites (label 1): " << trainSet.m_iPositiveNum << "\n"
              << "Likely missed sites (label 0): " << trainSet.m_iNegativeNum << "\n"
              << "Cost C: " << dCost << std::endl;

    CCrossValidation validation;
    double dAUC = std::nan("");
    if (CrossValidateCleavageModel(trainSet, dCost, iFolds, iSeed, validation, strError)) {
        dAUC = validation.m_dMeanAUC;
        std::cout << "ROC AUC of the folds:";
        for (double dFoldAUC : validation.m_vFoldAUC) {
            std::cout << " " << FixedText(dFoldAUC, 4);
        }
        std::cout << "\nCross-validated ROC AUC (" << iFolds << " folds, stratified, seed " << iSeed
                  << "): " << FixedText(dAUC, 4) << std::endl;
    } else {
        std::cout << "Cross-validated ROC AUC: not computed (" << strError << ")" << std::endl;
    }

    CCleavageModel model;
    if (!TrainCleavageModel(trainSet, dCost, dAUC, model, strError)) {
        return Fail(strError);
    }
    const std::string strModelPath = ModelPath(strTrainPath, strOutput);
    if (!WriteCleavageModel(strModelPath, model, strError)) {
        return Fail("The cleavage model was not saved: " + strError);
    }
    std::cout << "Saved the cleavage model into " << strModelPath << std::endl;
    return 0;
}
