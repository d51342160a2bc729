// Pooled training of the cleavage model over several training files and peptide tables: identical
// sites stay in one fold, leave-one-out keeps the held-out file's sites out of training, the
// out-of-fold scores file, and the trainer's care with its output paths and option values.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "results/CleavageModelFile.h"
#include "cleavage/predictor/CleavageTrainSet.h"
#include "cleavage/predictor/CleavageTrainer.h"
#include "common/Text.h"
#include "tests/EndToEnd.h"
#include "tests/TestSupport.h"
#include "tests/PooledCleavageSites.h"

using namespace testsupport;
using namespace pooledsites;
namespace fs = std::filesystem;

namespace {

// Splits the text into lines and each line at its tabs. The header line is kept as row 0, so site
// k of a scores file is found at row k + 1.
std::vector<std::vector<std::string>> Rows(const std::string& strText)
{
    std::vector<std::vector<std::string>> vRows;
    std::istringstream iss(strText);
    std::string strLine;
    while (ReadTextLine(iss, strLine)) {
        vRows.push_back(SplitString(strLine, '\t'));
    }
    return vRows;
}

} // namespace

// Trains on A and B together and checks the run three ways: the pooled counts, the leave-one-out
// table, and the scores file, from which the printed fold AUCs are computed again. The counts fit
// together: A holds 21 + 42 = 63 sites and B 10 + 10 = 20, which makes the 83 sites, 31 of label 1
// and 52 of label 0.
TEST(PooledCleavageTraining, ToolPoolsFilesAndWritesOutOfFoldScoresInFileOrder)
{
    CTempDir dir;
    WriteFile(dir.File("A.txt"), RunA());
    WriteFile(dir.File("B.txt"), RunB());
    const CRunResult result =
        RunCommand(ToolPath("TrainCleavageModel"), {dir.File("A.txt"), dir.File("B.txt"), "--leave-one-run-out"}, dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStderr;
    // rfind with position 0 looks for a match at the very start, so these three lines must open
    // standard output, with nothing printed before them. More may follow.
    EXPECT_EQ(result.m_strStdout.rfind("Read 83 training sites from " + dir.File("A.txt") + " and " + dir.File("B.txt") +
                                           "\nCleavage sites (label 1): 31\nLikely missed sites (label 0): 52\n",
                                       0),
              0u)
        << result.m_strStdout;
    EXPECT_NE(result.m_strStderr.find(dir.File("A.txt") + ": 21 cleavage sites, 42 likely missed sites\n"),
              std::string::npos);
    // The columns are the held-out file's label 1 and label 0 sites, the training sites left, and
    // the AUC. With B held out, 53 of A's 63 sites remain, because 10 also occur in B. With A held
    // out, 10 of B's 20 remain, and they are of one class: no model can be fitted, so the row says
    // n/a while the tool still ends with status 0.
    EXPECT_NE(result.m_strStderr.find(dir.File("A.txt") +
                                      "\t21\t42\t10\tn/a (the training sites do not hold both classes)\n" +
                                      dir.File("B.txt") + "\t10\t10\t53\t1.0000\n"),
              std::string::npos)
        << result.m_strStderr;

    // One row per site, A's rows then B's, with the labels of the files.
    const auto vRows = Rows(ReadFile(dir.File("CleavageModelCrossValidation.txt")));
    // This has to stop the test on a mismatch, since the loop below reads rows 1 to 83 without
    // looking at the size again. The 84 rows are the header and the 83 sites.
    ASSERT_EQ(vRows.size(), 84u);
    EXPECT_EQ(vRows[0], (std::vector<std::string>{"Label", "Score", "Fold"}));
    // The same pooling done in the test's own process gives the labels to compare with. It works
    // only while PooledAB holds A's sites before B's, each in file order.
    const CCleavageTrainSet pooled = PooledAB();
    std::map<int, std::pair<std::vector<double>, std::vector<unsigned char>>> mapFolds;
    for (size_t k = 0; k < 83; ++k) {
        const auto& vRow = vRows[k + 1];
        ASSERT_EQ(vRow.size(), 3u);
        EXPECT_EQ(vRow[0], pooled.m_vLabels[k] == 1 ? "1" : "0") << k;
        const double dScore = std::stod(vRow[1]);
        // The bounds are strict and apply to the printed text: a score written as 1.0000 would
        // read back as 1 and fail, even if the value behind it were slightly smaller.
        EXPECT_GT(dScore, 0.0);
        EXPECT_LT(dScore, 1.0);
        // Scores and labels of a fold are appended in step, so equal positions in the two vectors
        // belong to the same site. RocAuc relies on that pairing.
        mapFolds[std::stoi(vRow[2])].first.push_back(dScore);
        mapFolds[std::stoi(vRow[2])].second.push_back(pooled.m_vLabels[k]);
    }
    // The scores are the held-out predictions: per fold they give the AUCs the tool printed.
    std::string strPrinted = "ROC AUC of the folds:";
    ASSERT_EQ(mapFolds.size(), 5u);
    // The map runs through the folds by rising number, which must be the order in which the tool
    // prints them. The AUC depends on how the scores rank, so rounding in the file does no harm
    // unless it makes ties or swaps between the two classes.
    for (const auto& [iFold, scores] : mapFolds) {
        char acBuffer[32];
        std::snprintf(acBuffer, sizeof acBuffer, " %.4f", RocAuc(scores.first, scores.second));
        strPrinted += acBuffer;
    }
    EXPECT_NE(result.m_strStdout.find(strPrinted + "\n"), std::string::npos) << strPrinted << "\n" << result.m_strStdout;
}

// A model trained on A scores B's 20 sites. The whole of standard output is compared, so an
// evaluation may print nothing beyond its one line.
TEST(PooledCleavageTraining, EvaluateScoresAGivenModel)
{
    CTempDir dir;
    WriteFile(dir.File("A.txt"), RunA());
    WriteFile(dir.File("B.txt"), RunB());
    ASSERT_EQ(RunCommand(ToolPath("TrainCleavageModel"), {dir.File("A.txt")}, dir.Str()).m_iStatus, 0);
    const std::string strModel = dir.File("CleavageModel.mat");
    const std::string strBefore = ReadFile(strModel);
    const CRunResult result =
        RunCommand(ToolPath("TrainCleavageModel"), {dir.File("B.txt"), "--evaluate", strModel}, dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStderr;
    EXPECT_EQ(result.m_strStdout, "ROC AUC of " + strModel + " on " + dir.File("B.txt") +
                                      " (10 cleavage sites, 10 likely missed sites): 1.0000\n");
    // The model lies where a training run in this directory would put its own result. Unchanged
    // bytes therefore show that --evaluate did not train on B and write over it.
    EXPECT_EQ(ReadFile(strModel), strBefore);
}

// Trains twice on the same input into two folders and compares both products byte by byte.
// Anything that varies between runs, such as a time stamp, a path or an unseeded random order,
// would break this.
TEST(PooledCleavageTraining, SameTrainingGivesTheSameBytes)
{
    CTempDir dir;
    WriteFile(dir.File("A.txt"), RunA());
    fs::create_directory(dir.File("one"));
    fs::create_directory(dir.File("two"));
    for (const char* pDir : {"one", "two"}) {
        ASSERT_EQ(
            RunCommand(ToolPath("TrainCleavageModel"), {dir.File("A.txt"), "--output", dir.File(pDir)}, dir.Str()).m_iStatus,
            0);
    }
    const std::string strOne = ReadFile(dir.File("one/CleavageModel.mat"));
    EXPECT_EQ(strOne, ReadFile(dir.File("two/CleavageModel.mat")));
    // MAT-files open with a descriptive text that commonly includes the creation date. The first
    // 48 characters are fixed here, and the comparison above covers the rest of that text.
    EXPECT_EQ(strOne.substr(0, 48), "MATLAB 5.0 MAT-file, cleavage model written by T");
    EXPECT_EQ(ReadFile(dir.File("one/CleavageModelCrossValidation.txt")),
              ReadFile(dir.File("two/CleavageModelCrossValidation.txt")));
}

// Puts something other than a regular file where the model would go, then asks for training with
// --output as the folder and as the full path. Both resolve to out/CleavageModel.mat, so both must
// give the same message and leave the object as it was.
TEST(PooledCleavageTraining, NeverReplacesAnythingButARegularFile)
{
    // make creates the object at the given path and returns false if it could not. type is what
    // must still be there after the run, and strKind is the wording the message uses for it.
    struct Case {
        std::string strName;
        std::function<bool(const std::string&)> make;
        fs::file_type type;
        std::string strKind;
    };
    const Case aCases[] = {
        // The node of /dev/full (character device 1, 7); only root may make one.
        {"device", [](const std::string& strPath) { return ::mknod(strPath.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; },
         fs::file_type::character, "a character device"},
        {"fifo", [](const std::string& strPath) { return ::mkfifo(strPath.c_str(), 0666) == 0; }, fs::file_type::fifo,
         "a FIFO"},
        {"directory", [](const std::string& strPath) { return fs::create_directory(strPath); }, fs::file_type::directory,
         "a directory"},
        {"symlink",
         [](const std::string& strPath) {
             std::error_code ec;
             // The link's target does not exist. A check that follows links would take the path
             // for free, so the trainer has to look at the link itself.
             fs::create_symlink("elsewhere.mat", strPath, ec);
             return !ec;
         },
         fs::file_type::symlink, "a symbolic link"},
    };
    for (const Case& c : aCases) {
        CTempDir dir;
        WriteFile(dir.File("train.txt"), RunA());
        fs::create_directory(dir.File("out"));
        const std::string strTarget = dir.File("out/CleavageModel.mat");
        if (!c.make(strTarget)) {
            if (c.strName == "device") {
                std::cerr << "(not root: the device case is left out)\n";
                // This leaves out the whole device case, both forms of --output included. A
                // failure to make one of the other objects ends the test instead, as FAIL returns
                // from it.
                continue;
            }
            FAIL() << "cannot make the " << c.strName;
        }
        // The directory case names the directory of the model; the others the model path itself.
        for (const std::string& strOutput : {dir.File("out"), strTarget}) {
            if (c.strName == "directory" && strOutput == strTarget) {
                continue; // a directory named as --output is where the model goes
            }
            const CRunResult result =
                RunCommand(ToolPath("TrainCleavageModel"), {dir.File("train.txt"), "--output", strOutput}, dir.Str());
            EXPECT_EQ(result.m_iStatus, 1) << c.strName;
            EXPECT_EQ(result.m_strStderr, "Error:\t" + strTarget + " is " + c.strKind +
                                              "; the trainer writes only to a new file or over a regular file\n")
                << c.strName;
            // symlink_status does not follow the link; status would report the missing target
            // instead of the link.
            EXPECT_EQ(fs::symlink_status(strTarget).type(), c.type) << c.strName;
            // Nothing was trained or left behind.
            EXPECT_EQ(result.m_strStdout, "") << c.strName;
            // The one entry is the object made above. A leftover temporary file or a
            // cross-validation file would raise the count.
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("out")), fs::directory_iterator()), 1) << c.strName;
        }
    }
}

// Each case adds one fault to an otherwise valid command line and compares standard error as a
// whole, so a second message would fail too. Wrong options end with status 2, while a refused
// output path gives 1.
TEST(PooledCleavageTraining, OptionErrorsReadAsAPersonWouldWriteThem)
{
    CTempDir dir;
    WriteFile(dir.File("train.txt"), RunA());
    const std::string strHelp = "\nRun TrainCleavageModel --help for the options.\n";
    const std::string strCost = ": the cost C must be a positive number, such as 0.1, 1 or 10, or a list of them such "
                                "as 0.1,1,10";
    struct Case {
        std::vector<std::string> vArgs;
        std::string strError;
    };
    const Case aCases[] = {
        {{"--cost", "abc"}, "--cost abc" + strCost},
        {{"--cost", "0"}, "--cost 0" + strCost},
        {{"--cost", "-2"}, "--cost -2" + strCost},
        {{"--cost", "inf"}, "--cost inf" + strCost},
        {{"--cost", "1e999"}, "--cost 1e999" + strCost},
        {{"--cost", "1,,3"}, "--cost 1,,3" + strCost},
        {{"--folds", "1"}, "--folds 1: the number of folds must be a whole number from 2 to 1000"},
        {{"--folds", "2.5"}, "--folds 2.5: the number of folds must be a whole number from 2 to 1000"},
        {{"--seed", "-1"}, "--seed -1: the seed must be a whole number from 0 to 4294967295"},
        {{"--max-miss", "x"}, "--max-miss x: a threshold must be a whole number of spectra, 0 or more"},
        {{"--min-left", "0"}, "--min-left is 0: it must be at least 1, since only observed sites can be told apart"},
        {{"--drop-contaminants", "yes"}, "--drop-contaminants yes: say true or false"},
        {{"--sites-only"}, "--sites-only writes the sites of peptide tables: name them with --from-peptides"},
        // The option parser's own faults, said plainly too.
        {{"--folds"}, "--folds needs a value"},
        {{"-o", "a.mat", "--output", "b.mat"}, "--output is given 2 times; give it once"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--min-lfet", "1"}, "unknown option --min-lfet; did you mean --min-left?"},
        {{"--MinLef", "1"}, "unknown option --MinLef; did you mean --min-left?"},
    };
    for (const Case& c : aCases) {
        // The training file goes first because some cases end in an option without its value: in
        // "--folds train.txt" the file name would be taken as the number of folds.
        std::vector<std::string> vArgs = {dir.File("train.txt")};
        vArgs.insert(vArgs.end(), c.vArgs.begin(), c.vArgs.end());
        const CRunResult result = RunCommand(ToolPath("TrainCleavageModel"), vArgs, dir.Str());
        EXPECT_EQ(result.m_iStatus, 2) << c.vArgs[0];
        EXPECT_EQ(result.m_strStderr, "Error:\t" + c.strError + strHelp);
    }
    const CRunResult result = RunCommand(ToolPath("TrainCleavageModel"), {}, dir.Str());
    EXPECT_EQ(result.m_iStatus, 2);
    EXPECT_EQ(result.m_strStderr, "Error:\tname a training file, or peptide tables with --from-peptides" + strHelp);
    // The runs above work in this folder, where a model goes without --output, so its absence
    // shows that none of them got as far as writing one.
    EXPECT_FALSE(fs::exists(dir.File("CleavageModel.mat")));
}

TEST(PooledCleavageTraining, SeveralCostsChooseTheBestCrossValidatedOne)
{
    CTempDir dir;
    WriteFile(dir.File("A.txt"), RunA());
    WriteFile(dir.File("B.txt"), RunB());
    const CRunResult result = RunCommand(ToolPath("TrainCleavageModel"),
                                         {dir.File("A.txt"), dir.File("B.txt"), "--cost", "0.001,0.01,1"}, dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStderr;
    // Each candidate's AUC on standard error; the chosen C is the one with the highest.
    std::map<std::string, std::string> mapAUC;
    std::istringstream iss(result.m_strStderr);
    std::string strLine;
    const std::string strPrefix = "Cross-validated ROC AUC with C = ";
    while (std::getline(iss, strLine)) {
        if (strLine.rfind(strPrefix, 0) == 0) {
            const size_t iColon = strLine.find(": ");
            // The key is the cost as printed and the value is the rest of the line. For "... with
            // C = 0.01: 0.9876" they would be "0.01" and "0.9876". The costs must be printed as
            // they were typed, or the lookups below throw.
            mapAUC[strLine.substr(strPrefix.size(), iColon - strPrefix.size())] = strLine.substr(iColon + 2);
        }
    }
    ASSERT_EQ(mapAUC.size(), 3u) << result.m_strStderr;
    std::string strBest;
    for (const char* pCost : {"0.001", "0.01", "1"}) {
        // The AUCs are compared as text, which agrees with their numeric order while they are
        // printed with the same number of digits. The strict comparison keeps the earlier cost on
        // a tie, so the tool must also prefer the one listed first.
        if (strBest.empty() || mapAUC.at(pCost) > mapAUC.at(strBest)) {
            strBest = pCost;
        }
    }
    EXPECT_NE(result.m_strStdout.find("Cost C: " + strBest + "\n"), std::string::npos) << result.m_strStdout;
    EXPECT_NE(result.m_strStdout.find("Cross-validated ROC AUC (5 folds, stratified, seed 0): " + mapAUC.at(strBest) + "\n"),
              std::string::npos)
        << result.m_strStdout;
    CCleavageModel model;
    ASSERT_NO_THROW(model = ReadCleavageModel(dir.File("CleavageModel.mat")));
    // Exact equality holds because both sides come from the same decimal text and the cost is kept
    // in double precision. Storing it as a float would change 0.01 and fail here.
    EXPECT_EQ(model.m_dCost, std::stod(strBest));
}

// The real tables are not part of the checkout; the test runs where they lie beside it (or where
// ORVAN_REAL_DATA points).
TEST(DefaultCleavageModel, RebuildsByteForByteFromTheRealTables)
{
    const char* pData = std::getenv("ORVAN_REAL_DATA");
    const std::string strData = pData != nullptr ? pData : SourcePath("../shared/data/real");
    // One table stands for the whole set. A wrong path in ORVAN_REAL_DATA also ends in a skip, not
    // a failure, so the message names the folder that was searched.
    if (!fs::exists(strData + "/latosinska-human-large/peptides.zip")) {
        GTEST_SKIP() << "the real peptide tables are not in " << strData;
    }
    CTempDir dir;
    const CRunResult result = RunCommand("/bin/sh",
                                         {SourcePath("scripts/rebuild-default-cleavage-model"), strData,
                                          dir.File("model.mat"), ToolPath("TrainCleavageModel")},
                                         dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStderr;
    EXPECT_EQ(ReadFile(dir.File("model.mat")), ReadFile(SourcePath("data/CleavageModel-default.mat")));
}
