// TrainCleavageModel end to end, and the pieces of training it rests on: the ROC AUC, the
// stratified cross-validation and the logistic regression on a set whose best weights are obvious.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "results/CleavageModelFile.h"
#include "cleavage/predictor/CleavageTrainSet.h"
#include "cleavage/predictor/CleavageTrainer.h"
#include "cleavage/predictor/SitePredictor.h"
#include "tests/EndToEnd.h"
#include "tests/TestSupport.h"
#include "tests/reference/DenseCleavage.h"
#include "tests/ObviousCleavageSets.h"

using namespace testsupport;
using namespace obvioussets;

namespace {

// matdump from matio's own tools, or empty when it is not installed.
std::string MatdumpPath()
{
    // Walks the PATH directories in order and returns the first executable matdump, as a shell
    // would. getenv gives a null pointer when PATH is unset, and a stringstream cannot be built
    // from that, so two usual directories stand in.
    const char* pPath = std::getenv("PATH");
    std::stringstream ss(pPath != nullptr ? pPath : "/usr/bin:/bin");
    std::string strDir;
    while (std::getline(ss, strDir, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(strDir) / "matdump";
        // An empty PATH entry, as in "/bin::/usr/bin", would turn the candidate into the bare
        // relative name "matdump", so it is passed over.
        if (!strDir.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    // The matio test takes the empty string as its sign to skip.
    return "";
}

} // namespace

// Runs the tool with nothing but the training file, so the expected text also pins the defaults:
// cost 1, 5 folds, seed 0 and a model file in the training file's directory. The model is then
// loaded through the predictor to show that it can be used, not just that it was written.
TEST(TrainCleavageModelTool, TrainsReportsAndWritesTheModelBesideTheTrainingFile)
{
    CTempDir dir;
    const std::string strTrain = dir.File("CCleavagePredictorTrainXY.txt");
    WriteFile(strTrain, ObviousTrainingSet());
    const CRunResult result = RunCommand(ToolPath("TrainCleavageModel"), {strTrain}, dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStderr;
    // The whole output is compared, so any change of wording in the tool has to be made here too.
    // The counts add up: 21 cut and 420 missed sites make 441.
    EXPECT_EQ(result.m_strStdout, "Read 441 training sites from " + strTrain +
                                      "\n"
                                      "Cleavage sites (label 1): 21\n"
                                      "Likely missed sites (label 0): 420\n"
                                      "Cost C: 1\n"
                                      "ROC AUC of the folds: 1.0000 1.0000 1.0000 1.0000 1.0000\n"
                                      "Cross-validated ROC AUC (5 folds, stratified, seed 0): 1.0000\n"
                                      "Saved the cleavage model into " +
                                      dir.File("CleavageModel.mat") + "\n");
    EXPECT_EQ(result.m_strStderr, "");

    // The program's predictor loads it and gives the D sites the cut.
    const CSitePredictor predictor = CSitePredictor::FromFile(dir.File("CleavageModel.mat"));
    // Two sites in one flat array, 168 values each: 8 blocks of 21 letters. Blocks 0 to 3 are the
    // four letters before the K and blocks 4 to 7 the four after it; the K itself has no block.
    // The second site starts at offset 168.
    std::vector<double> vSites(2 * 168, 0.0);
    // Puts an A, the first letter of the order, in every block but 4, the one right after the
    // site, which is where the two sites differ.
    for (int b : {0, 1, 2, 3, 5, 6, 7}) {
        vSites[21 * b] = 1.0;
        vSites[168 + 21 * b] = 1.0;
    }
    vSites[84 + kLetterD] = 1.0; // AAAAKDAAA
    // P is letter 13 of the order counted from 0, and block 4 starts at 4 x 21 = 84, so the second
    // site's one goes to 168 + 84 + 13 = 265.
    vSites[168 + 84 + 13] = 1.0; // AAAAKPAAA
    double aProbabilities[2] = {-1.0, -1.0};
    std::string strReason;
    ASSERT_TRUE(PredictSiteProbabilities(predictor, vSites.data(), 2, aProbabilities, strReason)) << strReason;
    EXPECT_GT(aProbabilities[0], 0.5);
    EXPECT_LT(aProbabilities[1], 0.5);
}

TEST(TrainCleavageModelTool, OptionsCostAndOutput)
{
    CTempDir dir;
    const std::string strTrain = dir.File("train.txt");
    WriteFile(strTrain, ObviousTrainingSet());
    // The directory exists before the run, so --output names a directory here and the tool adds
    // the file name CleavageModel.mat itself. The next run gives -o a file name instead.
    std::filesystem::create_directory(dir.File("models"));

    CRunResult result =
        RunCommand(ToolPath("TrainCleavageModel"), {strTrain, "--cost", "0.5", "--output", dir.File("models")}, dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStderr;
    CCleavageModel model;
    ASSERT_NO_THROW(model = ReadCleavageModel(dir.File("models/CleavageModel.mat")));
    EXPECT_EQ(model.m_dCost, 0.5);
    EXPECT_EQ(model.m_dCrossValidatedAUC, 1.0);
    // --output replaces the default place rather than adding to it. This has to be checked before
    // the last run below, which does write there.
    EXPECT_FALSE(std::filesystem::exists(dir.File("CleavageModel.mat")));

    result = RunCommand(ToolPath("TrainCleavageModel"), {strTrain, "-o", dir.File("other.mat"), "-k", "3"}, dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStderr;
    EXPECT_NE(result.m_strStdout.find("Cross-validated ROC AUC (3 folds, stratified, seed 0): 1.0000\n"), std::string::npos);
    EXPECT_NO_THROW(model = ReadCleavageModel(dir.File("other.mat")));

    // Too few sites of a class for the folds: the model is still trained, its AUC left open.
    WriteFile(strTrain, Line({1}, 1) + Line({2}, 0) + Line({3}, 0) + Line({4}, 1));
    result = RunCommand(ToolPath("TrainCleavageModel"), {strTrain}, dir.Str());
    // A cross-validation that cannot be done is reported on standard output and is not a failure:
    // the status stays 0 and a model is written.
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStderr;
    EXPECT_NE(result.m_strStdout.find("Cross-validated ROC AUC: not computed (cross-validation with 5 folds needs at "
                                      "least 5 sites of each class)\n"),
              std::string::npos);
    ASSERT_NO_THROW(model = ReadCleavageModel(dir.File("CleavageModel.mat")));
    // The open AUC is stored as NaN, which compares unequal even to itself, so it needs isnan
    // rather than EXPECT_EQ.
    EXPECT_TRUE(std::isnan(model.m_dCrossValidatedAUC));
    EXPECT_EQ(model.m_dTrainPositives, 2.0);
}

// Separates two kinds of failure: status 1 for a training file that cannot be opened or used,
// status 2 for a bad command line. Neither may leave a model file behind.
TEST(TrainCleavageModelTool, FaultsEndWithStatusOneAndLeaveNoModel)
{
    CTempDir dir;
    const std::string strTrain = dir.File("train.txt");
    struct Case {
        std::string strContent;
        std::string strError;
    };
    // The line numbers in the messages count from 1: 441 good lines put the short one at 442. The
    // empty file can be opened, so its message differs from that of the absent file further down.
    const Case aCases[] = {
        {ObviousTrainingSet() + "0\t1\n",
         "Error:\tline 442 of " + strTrain + " has 2 fields, not 169 (168 values and the label)\n"},
        {Line({}, 1) + Line({}, 3), "Error:\tline 2 of " + strTrain + ": the label is \"3\", not 0 or 1\n"},
        {"", "Error:\t" + strTrain + " holds no training site\n"},
    };
    for (const Case& c : aCases) {
        WriteFile(strTrain, c.strContent);
        const CRunResult result = RunCommand(ToolPath("TrainCleavageModel"), {strTrain}, dir.Str());
        EXPECT_EQ(result.m_iStatus, 1);
        EXPECT_EQ(result.m_strStderr, c.strError);
        EXPECT_FALSE(std::filesystem::exists(dir.File("CleavageModel.mat")));
    }
    CRunResult result = RunCommand(ToolPath("TrainCleavageModel"), {dir.File("absent.txt")}, dir.Str());
    EXPECT_EQ(result.m_iStatus, 1);
    EXPECT_EQ(result.m_strStderr, "Error:\tCannot open " + dir.File("absent.txt") + "\n");

    // The training file is made good again, so that only the arguments can cause the failures that
    // follow.
    WriteFile(strTrain, ObviousTrainingSet());
    for (const std::vector<std::string>& vArgs : std::vector<std::vector<std::string>>{
             {strTrain, "--cost", "0"}, {strTrain, "--cost", "abc"}, {strTrain, "--folds", "1"}, {}}) {
        result = RunCommand(ToolPath("TrainCleavageModel"), vArgs, dir.Str());
        // The last case has no arguments at all, so the size is checked before vArgs[1] and
        // vArgs[2] are used in the message.
        EXPECT_EQ(result.m_iStatus, 2) << (vArgs.size() > 1 ? vArgs[1] + " " + vArgs[2] : "no argument");
        EXPECT_FALSE(result.m_strStderr.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("CleavageModel.mat")));
}

TEST(TrainCleavageModelTool, MatioOwnToolReadsTheModelFile)
{
    const std::string strMatdump = MatdumpPath();
    if (strMatdump.empty()) {
        GTEST_SKIP() << "matdump (Debian package matio-tools) is not installed";
    }
    CTempDir dir;
    WriteFile(dir.File("train.txt"), ObviousTrainingSet());
    ASSERT_EQ(RunCommand(ToolPath("TrainCleavageModel"), {dir.File("train.txt")}, dir.Str()).m_iStatus, 0);
    const std::string strModel = dir.File("CleavageModel.mat");

    CRunResult result = RunCommand(strMatdump, {"-f", "whos", strModel}, dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStderr;
    // Name, dimensions, bytes and class of each variable. Doubles take 8 bytes, so 168 weights
    // make 1344; characters take 2, so the 21 letters make 42.
    const char* apExpected[] = {
        "ModelType                  1x8                  16  mxCHAR_CLASS",
        "Weights                    1x168              1344  mxDOUBLE_CLASS",
        "Bias                       1x1                   8  mxDOUBLE_CLASS",
        "LetterOrder                1x21                 42  mxCHAR_CLASS",
        "FeatureNum                 1x1                   8  mxDOUBLE_CLASS",
        "Cost                       1x1                   8  mxDOUBLE_CLASS",
        "TrainPositives             1x1                   8  mxDOUBLE_CLASS",
        "TrainNegatives             1x1                   8  mxDOUBLE_CLASS",
        "CrossValidatedAUC          1x1                   8  mxDOUBLE_CLASS",
    };
    // Each search starts at the previous match, so the variables must also come in this order.
    size_t iFrom = 0;
    for (const char* pLine : apExpected) {
        const size_t iAt = result.m_strStdout.find(pLine, iFrom);
        EXPECT_NE(iAt, std::string::npos) << pLine << "\n" << result.m_strStdout;
        // After a miss the position stays put; starting from npos would make the remaining lines
        // fail as well.
        iFrom = iAt == std::string::npos ? iFrom : iAt;
    }

    result = RunCommand(strMatdump,
                        {"-d", strModel, "FeatureNum", "TrainPositives", "TrainNegatives", "Cost", "CrossValidatedAUC"},
                        dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStderr;
    // matdump prints the values in the order they were asked for, not the order in the file.
    EXPECT_EQ(result.m_strStdout, "168 \n21 \n420 \n1 \n1 \n");

    result = RunCommand(strMatdump, {"-d", strModel, "ModelType", "LetterOrder"}, dir.Str());
    EXPECT_NE(result.m_strStdout.find("{\nlogistic\n}"), std::string::npos) << result.m_strStdout;
    EXPECT_NE(result.m_strStdout.find("{\nANKDCQEGIRLMFPSTWYVHZ\n}"), std::string::npos) << result.m_strStdout;

    // The weights as matdump prints them (six significant digits) are the weights we read.
    result = RunCommand(strMatdump, {"-d", strModel, "Weights", "Bias"}, dir.Str());
    CCleavageModel model;
    ASSERT_NO_THROW(model = ReadCleavageModel(strModel));
    std::istringstream iss(result.m_strStdout);
    std::vector<double> vPrinted;
    double d = 0.0;
    // Reading stops at the first text that is not a number. The count of 169, 168 weights and then
    // the bias, therefore has to hold before the values are indexed.
    while (iss >> d) {
        vPrinted.push_back(d);
    }
    ASSERT_EQ(vPrinted.size(), 169u) << result.m_strStdout;
    for (int i = 0; i < 168; ++i) {
        // Six digits can be off by 5e-6 of the value, so the tolerance grows with weights above 1:
        // for 12.34567 printed as 12.3457 the error is 3e-5 and 1.2e-4 is allowed. Smaller weights
        // get a flat 1e-5.
        EXPECT_NEAR(vPrinted[i], model.m_vWeights[i], 1e-5 * std::max(1.0, std::fabs(model.m_vWeights[i]))) << i;
    }
    EXPECT_NEAR(vPrinted[168], model.m_dBias, 1e-5 * std::max(1.0, std::fabs(model.m_dBias)));
    // Two sets of zeros would agree as well; a large weight for D right after the site shows that
    // a trained model was compared.
    EXPECT_GT(model.m_vWeights[84 + kLetterD], 1.0);
}
