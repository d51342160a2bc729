// TrainDetectabilityModel and PredictDetectability as a user runs them: on a result directory whose
// every row is known (tests/SyntheticDetectabilityRun.h), on two pooled runs, and on a real small run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "results/CleavageModelFile.h"
#include "common/RunReporter.h"
#include "common/Number.h"
#include "common/Text.h"
#include "detectability/model/Calibration.h"
#include "detectability/model/DetectabilityModel.h"
#include "detectability/model/DroppedProteins.h"
#include "features/FeatureNames.h"
#include "results/DetectabilityTableReader.h"
#include "tests/FourProteinRun.h"
#include "tests/SyntheticDetectabilityRun.h"
#include "tests/EndToEnd.h"
#include "tests/TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

std::vector<std::vector<std::string>> Rows(const std::string& strText)
{
    std::vector<std::vector<std::string>> vRows;
    for (const std::string& strLine : SplitString(strText, '\n')) {
        vRows.push_back(SplitString(strLine, '\t'));
    }
    if (!vRows.empty() && vRows.back().empty()) {
        vRows.pop_back();
    }
    return vRows;
}

// Quick settings: fixed trees, one thread.
const std::vector<std::string> kQuick = {"--no-tune", "--rounds", "30", "--threads", "1", "--folds", "3"};

std::vector<std::string> Args(std::vector<std::string> vArgs)
{
    vArgs.insert(vArgs.end(), kQuick.begin(), kQuick.end());
    return vArgs;
}

} // namespace

TEST(DetectabilityToolsEndToEnd, TrainOnARunThenRankTheProteinsOfAFasta)
{
    CTempDir dir;
    WriteSyntheticRun(dir.File("result"), 0, 12);
    const CRunResult train =
        RunCommand(ToolPath("TrainDetectabilityModel"), Args({"result", "--train-on", "run"}), dir.Str());
    ASSERT_EQ(train.m_iStatus, 0) << train.m_strStdout << train.m_strStderr;

    // The scores join the test rows line by line: protein, peptide and identified flag of
    // AllPepCleavageProsUsedInDetectModel.txt; in the training set are the identified peptides and
    // peptide 6 of each protein.
    const auto vScores = Rows(ReadFile(dir.File("result/DetectabilityScores.txt")));
    const auto vNames = Rows(ReadFile(dir.File("result/AllPepCleavageProsUsedInDetectModel.txt")));
    ASSERT_EQ(vScores.size(), 97u);
    ASSERT_EQ(vNames.size(), 97u);
    EXPECT_EQ(vScores[0], (std::vector<std::string>{"Protein", "Peptide", "Identified", "InTrainingSet", "Score", "Rank"}));
    std::map<std::string, std::vector<std::pair<double, int>>> mapProteinRows;
    for (size_t k = 1; k < vScores.size(); ++k) {
        const int j = static_cast<int>((k - 1) % 8);
        ASSERT_EQ(vScores[k].size(), 6u);
        EXPECT_EQ(vScores[k][0], vNames[k][1]) << k;
        EXPECT_EQ(vScores[k][1], vNames[k][0]) << k;
        EXPECT_EQ(vScores[k][2], vNames[k][2]) << k;
        EXPECT_EQ(vScores[k][3], j < 3 || j == 6 ? "1" : "0") << k;
        mapProteinRows[vScores[k][0]].push_back({std::stod(vScores[k][4]), std::stoi(vScores[k][5])});
    }
    // Ranks 1..8 inside each protein, in the order of the scores.
    ASSERT_EQ(mapProteinRows.size(), 12u);
    for (const auto& [strProtein, vRows] : mapProteinRows) {
        std::set<int> setRanks;
        for (const auto& [dScore, iRank] : vRows) {
            setRanks.insert(iRank);
            for (const auto& [dOther, iOther] : vRows) {
                if (dOther > dScore) {
                    EXPECT_LT(iOther, iRank) << strProtein;
                }
            }
        }
        EXPECT_EQ(setRanks, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8})) << strProtein;
    }

    // The cleavage baseline of every fold, by hand (see kSyntheticCleavage): each identified peptide
    // beats 3, 5 and 1 of the 5 others (9 of 15 pairs); average precision (1 + 1/2 + 3/7) / 3; each
    // protein's best (0.9) is identified, its best three hold one identified peptide.
    const nlohmann::json metrics = nlohmann::json::parse(ReadFile(dir.File("result/DetectabilityModelMetrics.json")));
    EXPECT_NEAR(metrics["cleavage_probability"]["roc_auc"].get<double>(), 0.6, 1e-12);
    EXPECT_NEAR(metrics["cleavage_probability"]["pr_auc"].get<double>(), (1.0 + 0.5 + 3.0 / 7.0) / 3.0, 1e-12);
    EXPECT_NEAR(metrics["cleavage_probability"]["top1_hit_rate"].get<double>(), 1.0, 1e-12);
    EXPECT_NEAR(metrics["cleavage_probability"]["top3_precision"].get<double>(), 1.0 / 3.0, 1e-12);
    // Column 10 tells the identified peptides apart: the model learns it from proteins it then never scores.
    EXPECT_GT(metrics["model"]["roc_auc"].get<double>(), 0.95);
    EXPECT_EQ(metrics["folds"], 3);
    EXPECT_EQ(metrics["training_set"], "run");
    EXPECT_EQ(metrics["fold_figures"].size(), 3u);
    EXPECT_FALSE(metrics.contains("leave_one_run_out"));

    // The same inputs and seed give the same files, whatever the number of threads (the fits run side
    // by side, one thread each).
    const CRunResult again = RunCommand(ToolPath("TrainDetectabilityModel"),
                                        {"result", "--train-on", "run", "--output", "again", "--no-tune", "--rounds", "30",
                                         "--threads", "3", "--folds", "3"},
                                        dir.Str());
    ASSERT_EQ(again.m_iStatus, 0) << again.m_strStdout;
    for (const char* pName : {"DetectabilityScores.txt", "DetectabilityModelMetrics.json", "DetectabilityModel.json"}) {
        EXPECT_EQ(ReadFile(dir.File(std::string("again/") + pName)), ReadFile(dir.File(std::string("result/") + pName)))
            << pName;
    }

    const CDetectabilityModel model = CDetectabilityModel::Load(dir.File("result/DetectabilityModel.json"), 1);
    EXPECT_EQ(model.Attribute("training_rows"), "48");
    EXPECT_EQ(model.Attribute("training_positives"), "36");
    EXPECT_EQ(model.Attribute("min_peptide_length"), "3");
    EXPECT_EQ(model.Attribute("max_peptide_length"), "30");
    EXPECT_EQ(model.Attribute("program_version"), ORVAN_VERSION);

    // Rank the peptides of two proteins. All cleavage weights 0: every site is cut with probability
    // 1/2, so a peptide has 1/2 per end that must be cut (the protein's C-terminus needs none) and
    // 1/2 per inner K/R.
    fs::copy_file(SourcePath("data/aaindex.ini"), dir.File("aaindex.ini"));
    ASSERT_NO_THROW(WriteCleavageModel(dir.File("cleavage.mat"), CCleavageModel()));
    WriteFile(dir.File("proteins.fasta"), ">sp|B|PB\nMDEKGHR\n>sp|C|PC second\nAAAKGGGR\n");
    const std::vector<std::string> vPredict = {"--model",          "result/DetectabilityModel.json",
                                               "--fasta",          "proteins.fasta",
                                               "--rule",           ">sp\\|(\\w+)\\|",
                                               "--cleavage-model", "cleavage.mat",
                                               "--threads",        "2"};
    std::vector<std::string> vToFile = vPredict;
    vToFile.insert(vToFile.end(), {"--output", "ranked.txt"});
    const CRunResult predict = RunCommand(ToolPath("PredictDetectability"), vToFile, dir.Str());
    ASSERT_EQ(predict.m_iStatus, 0) << predict.m_strStdout << predict.m_strStderr;
    const std::string strTable = ReadFile(dir.File("ranked.txt"));
    const auto vRanked = Rows(strTable);
    ASSERT_EQ(vRanked.size(), 9u);
    EXPECT_EQ(vRanked[0], (std::vector<std::string>{"Protein", "Peptide", "Start", "End", "CleavageProbability", "Score",
                                                    "Rank", "Probability"}));
    const std::set<std::vector<std::string>> setExpected = {
        {"B", "MDEK", "1", "4", "0.25"}, {"B", "GHR", "5", "7", "0.5"},      {"B", "MDEKGHR", "1", "7", "0.25"},
        {"B", "DEK", "2", "4", "0.25"},  {"B", "DEKGHR", "2", "7", "0.25"},  {"C", "AAAK", "1", "4", "0.25"},
        {"C", "GGGR", "5", "8", "0.5"},  {"C", "AAAKGGGR", "1", "8", "0.25"}};
    std::set<std::vector<std::string>> setFound;
    for (size_t k = 1; k < vRanked.size(); ++k) {
        ASSERT_EQ(vRanked[k].size(), 8u);
        setFound.insert({vRanked[k].begin(), vRanked[k].begin() + 5});
        // Each protein's rows come best first, ranked 1, 2, ..., their probabilities never rising.
        const bool bFirstOfProtein = vRanked[k][0] != vRanked[k - 1][0];
        EXPECT_EQ(std::stoi(vRanked[k][6]), bFirstOfProtein ? 1 : std::stoi(vRanked[k - 1][6]) + 1) << k;
        const double dProbability = std::stod(vRanked[k][7]);
        EXPECT_GE(dProbability, 0.0) << k;
        EXPECT_LE(dProbability, 1.0) << k;
        if (!bFirstOfProtein) {
            EXPECT_GE(std::stod(vRanked[k - 1][5]), std::stod(vRanked[k][5])) << k;
            EXPECT_GE(std::stod(vRanked[k - 1][7]), dProbability) << k;
        }
    }
    EXPECT_EQ(setFound, setExpected);

    // --top 2 keeps each protein's two best; without --output the table alone is on standard output.
    std::vector<std::string> vTop = vPredict;
    vTop.insert(vTop.end(), {"--top", "2"});
    const CRunResult top = RunCommand(ToolPath("PredictDetectability"), vTop, dir.Str());
    ASSERT_EQ(top.m_iStatus, 0) << top.m_strStderr;
    std::string strExpectedTop = SplitString(strTable, '\n')[0] + "\n";
    for (size_t k = 1; k < vRanked.size(); ++k) {
        if (std::stoi(vRanked[k][6]) <= 2) {
            for (size_t f = 0; f < 8; ++f) {
                strExpectedTop += vRanked[k][f] + (f + 1 < 8 ? "\t" : "\n");
            }
        }
    }
    EXPECT_EQ(top.m_strStdout, strExpectedTop);

    // A model written before models held a calibration map ranks as before, without the last
    // column, and says why.
    nlohmann::json oldModel = nlohmann::json::parse(ReadFile(dir.File("result/DetectabilityModel.json")));
    ASSERT_EQ(oldModel["learner"]["attributes"].erase("calibration"), 1u);
    WriteFile(dir.File("old.json"), oldModel.dump());
    std::vector<std::string> vOld = vTop;
    vOld[1] = "old.json";
    const CRunResult old = RunCommand(ToolPath("PredictDetectability"), vOld, dir.Str());
    ASSERT_EQ(old.m_iStatus, 0) << old.m_strStderr;
    std::string strExpectedOld;
    for (const std::string& strLine : SplitString(strExpectedTop, '\n')) {
        if (!strLine.empty()) {
            strExpectedOld += strLine.substr(0, strLine.rfind('\t')) + "\n";
        }
    }
    EXPECT_EQ(old.m_strStdout, strExpectedOld);
    EXPECT_NE(old.m_strStderr.find("no calibration map"), std::string::npos) << old.m_strStderr;
}

// PredictDetectability ranks a long FASTA a block of proteins at a time. 900 proteins U K V R of
// distinct four-residue codes U and V; protein i >= 450 starts with the code of protein i - 450, so
// their peptide U K is listed once, for the earlier protein, whether the two fall into one block or
// two. Every protein has U K, V R and U K V R (lengths 5, 5 and 10); the table is the same for any
// thread count, however its blocks are cut.
TEST(DetectabilityToolsEndToEnd, ALongFastaIsRankedInBlocksAsAWhole)
{
    CTempDir dir;
    WriteSyntheticRun(dir.File("result"), 0, 12);
    const CRunResult train =
        RunCommand(ToolPath("TrainDetectabilityModel"), Args({"result", "--train-on", "run"}), dir.Str());
    ASSERT_EQ(train.m_iStatus, 0) << train.m_strStdout << train.m_strStderr;
    fs::copy_file(SourcePath("data/aaindex.ini"), dir.File("aaindex.ini"));
    ASSERT_NO_THROW(WriteCleavageModel(dir.File("cleavage.mat"), CCleavageModel()));
    const std::string strLetters = "ACDEFGHILNQSTVWY";
    const auto Code = [&](int i) {
        std::string strCode;
        for (int k = 0; k < 4; ++k, i /= 16) {
            strCode += strLetters[static_cast<size_t>(i % 16)];
        }
        return strCode;
    };
    std::string strFasta;
    std::map<std::string, std::set<std::string>> mapExpected;
    for (int i = 0; i < 900; ++i) {
        const std::string strName = "P" + std::to_string(i);
        const std::string strU = Code(i < 450 ? i : i - 450);
        const std::string strV = Code(1000 + i);
        strFasta += ">" + strName + "\n" + strU + "K" + strV + "R\n";
        mapExpected[strName] = {strV + "R", strU + "K" + strV + "R"};
        if (i < 450) {
            mapExpected[strName].insert(strU + "K");
        }
    }
    WriteFile(dir.File("long.fasta"), strFasta);
    std::string strFirst;
    for (const char* pThreads : {"1", "2", "3"}) {
        const CRunResult predict = RunCommand(ToolPath("PredictDetectability"),
                                              {"--model", "result/DetectabilityModel.json", "--fasta", "long.fasta",
                                               "--cleavage-model", "cleavage.mat", "--threads", pThreads},
                                              dir.Str());
        ASSERT_EQ(predict.m_iStatus, 0) << predict.m_strStderr;
        EXPECT_NE(predict.m_strStderr.find("Scored 2250 peptides of 900 proteins"), std::string::npos)
            << predict.m_strStderr;
        if (strFirst.empty()) {
            strFirst = predict.m_strStdout;
            std::map<std::string, std::set<std::string>> mapFound;
            const auto vRows = Rows(strFirst);
            ASSERT_EQ(vRows.size(), 2251u);
            // The model holds its calibration map: the last column is the probability.
            EXPECT_EQ(vRows[0].back(), "Probability");
            for (size_t k = 1; k < vRows.size(); ++k) {
                ASSERT_EQ(vRows[k].size(), 8u) << k;
                EXPECT_TRUE(mapFound[vRows[k][0]].insert(vRows[k][1]).second) << vRows[k][1];
                // V R is the second piece: residues 6 to 10.
                if (vRows[k][1].size() == 5 && vRows[k][1].back() == 'R') {
                    EXPECT_EQ(vRows[k][2], "6");
                    EXPECT_EQ(vRows[k][3], "10");
                }
            }
            EXPECT_EQ(mapFound, mapExpected);
        } else {
            EXPECT_EQ(predict.m_strStdout, strFirst) << pThreads << " threads";
        }
    }
}

TEST(DetectabilityToolsEndToEnd, PooledRunsWithLeaveOneRunOut)
{
    CTempDir dir;
    WriteSyntheticRun(dir.File("runA"), 0, 10);
    WriteSyntheticRun(dir.File("runB"), 5, 10);

    const CRunResult withoutOutput = RunCommand(ToolPath("TrainDetectabilityModel"), Args({"runA", "runB"}), dir.Str());
    EXPECT_EQ(withoutOutput.m_iStatus, 1);
    EXPECT_NE(withoutOutput.m_strStdout.find("Several result directories need --output DIR"), std::string::npos)
        << withoutOutput.m_strStdout;

    const CRunResult pooled = RunCommand(ToolPath("TrainDetectabilityModel"),
                                         Args({"runA", "runB", "--output", "pooled", "--leave-one-run-out"}), dir.Str());
    ASSERT_EQ(pooled.m_iStatus, 0) << pooled.m_strStdout << pooled.m_strStderr;
    const nlohmann::json metrics = nlohmann::json::parse(ReadFile(dir.File("pooled/DetectabilityModelMetrics.json")));
    // P5..P9 are in both runs: 15 proteins, 160 scored rows (80 per run, in the order given).
    EXPECT_EQ(metrics["protein_groups"], 15);
    ASSERT_EQ(metrics["runs"].size(), 2u);
    EXPECT_EQ(metrics["runs"][1]["first_score_row"], 81);
    // The map states the pooled share identified; with 80 rows in each run it is the mean of the two
    // runs' shares. (These runs separate so well that the map holds 0 and 1 only: no shift moves it,
    // so the runs have no error at their own share.)
    const nlohmann::json& calibration = metrics["calibration"];
    ASSERT_EQ(calibration["runs"].size(), 2u);
    const double dShareA = calibration["runs"][0]["identified_share"].get<double>();
    const double dShareB = calibration["runs"][1]["identified_share"].get<double>();
    EXPECT_GT(dShareA, 0.0);
    EXPECT_LT(dShareB, 1.0);
    EXPECT_NEAR(calibration["identified_share"].get<double>(), (dShareA + dShareB) / 2.0, 1e-12);
    EXPECT_TRUE(calibration["runs"][1]["expected_calibration_error_at_own_share"].is_null());
    ASSERT_EQ(metrics["leave_one_run_out"].size(), 2u);
    EXPECT_EQ(metrics["leave_one_run_out"][0]["directory"], "runA");
    // Each held-out run is scored by trees learnt from the five proteins only the other run holds.
    EXPECT_NEAR(metrics["leave_one_run_out"][1]["cleavage_probability"]["roc_auc"].get<double>(), 0.6, 1e-12);
    EXPECT_GT(metrics["leave_one_run_out"][1]["model"]["roc_auc"].get<double>(), 0.95);
    // By default the model learns from every digested peptide: each scored row is in the training set.
    EXPECT_EQ(metrics["training_set"], "digest");
    const auto vScores = Rows(ReadFile(dir.File("pooled/DetectabilityScores.txt")));
    ASSERT_EQ(vScores.size(), 161u);
    for (size_t k = 1; k < vScores.size(); ++k) {
        EXPECT_EQ(vScores[k][3], "1") << k;
    }
    EXPECT_FALSE(fs::exists(dir.File("runA/DetectabilityModel.json")));
}

TEST(DetectabilityToolsEndToEnd, PooledRunsMustNameTheirValuesAlike)
{
    // Two runs whose index means come from different index tables: the same column means another
    // index in each, so no model can learn from both.
    CTempDir dir;
    WriteSyntheticRun(dir.File("runA"), 0, 10);
    WriteSyntheticRun(dir.File("runB"), 5, 10);
    const auto NamesText = [](const std::string& strAccession) {
        std::string strText;
        for (const std::string& strName :
             DetectabilityValueNames(std::vector<std::string>(CFeatureCalculator::kAAIndexNum, strAccession))) {
            strText += strName + "\n";
        }
        return strText;
    };
    WriteFile(dir.File("runA/DetectabilityFeatureNames.txt"), NamesText("FIRST00001"));
    WriteFile(dir.File("runB/DetectabilityFeatureNames.txt"), NamesText("OTHER00001"));
    const CRunResult refused =
        RunCommand(ToolPath("TrainDetectabilityModel"), Args({"runA", "runB", "--output", "pooled"}), dir.Str());
    EXPECT_EQ(refused.m_iStatus, 1);
    EXPECT_NE(refused.m_strStdout.find("The runs runA and runB name their detectability values differently"),
              std::string::npos)
        << refused.m_strStdout << refused.m_strStderr;
    EXPECT_FALSE(fs::exists(dir.File("pooled/DetectabilityModel.json")));

    // Named alike, they train one model that records their names.
    WriteFile(dir.File("runB/DetectabilityFeatureNames.txt"), NamesText("FIRST00001"));
    const CRunResult pooled =
        RunCommand(ToolPath("TrainDetectabilityModel"), Args({"runA", "runB", "--output", "pooled"}), dir.Str());
    ASSERT_EQ(pooled.m_iStatus, 0) << pooled.m_strStdout << pooled.m_strStderr;
    const nlohmann::json model = nlohmann::json::parse(ReadFile(dir.File("pooled/DetectabilityModel.json")));
    EXPECT_EQ(model["learner"]["feature_names"][CFeatureCalculator::kPosAAIndexMeans], "AAindex_FIRST00001_mean");
}

TEST(DetectabilityToolsEndToEnd, TuningChoosesEachFoldsSettingsFromTheGrid)
{
    CTempDir dir;
    WriteSyntheticRun(dir.File("run"), 0, 12);
    const std::vector<std::string> vTune = {"run",          "--tune", "--depths", "1,2", "--learning-rates", "0.3",
                                            "--max-rounds", "50",     "--folds",  "3",   "--threads",        "2"};
    const CRunResult tuned = RunCommand(ToolPath("TrainDetectabilityModel"), vTune, dir.Str());
    ASSERT_EQ(tuned.m_iStatus, 0) << tuned.m_strStdout << tuned.m_strStderr;
    const nlohmann::json metrics = nlohmann::json::parse(ReadFile(dir.File("run/DetectabilityModelMetrics.json")));
    EXPECT_EQ(metrics["tuned"], true);
    ASSERT_EQ(metrics["fold_figures"].size(), 3u);
    for (const nlohmann::json& fold : metrics["fold_figures"]) {
        const int iDepth = fold["settings"]["max_depth"].get<int>();
        const int iRounds = fold["settings"]["rounds"].get<int>();
        EXPECT_TRUE(iDepth == 1 || iDepth == 2) << iDepth;
        EXPECT_TRUE(iRounds == 25 || iRounds == 50) << iRounds;
        EXPECT_DOUBLE_EQ(fold["settings"]["learning_rate"].get<double>(), 0.3);
    }

    std::vector<std::string> vBoth = vTune;
    vBoth.push_back("--no-tune");
    const CRunResult both = RunCommand(ToolPath("TrainDetectabilityModel"), vBoth, dir.Str());
    EXPECT_EQ(both.m_iStatus, 1);
    EXPECT_NE(both.m_strStdout.find("--tune and --no-tune exclude each other."), std::string::npos) << both.m_strStdout;
}

TEST(DetectabilityToolsEndToEnd, ARealRunWithTooFewProteinsIsRefusedClearly)
{
    // The four-protein run digests one protein: nothing to cross-validate by protein.
    CTempDir dir;
    WriteFourProteinRun(dir, "2", "0");
    fs::copy_file(SourcePath("data/aaindex.ini"), dir.File("aaindex.ini"));
    ASSERT_NO_THROW(WriteCleavageModel(dir.File("out/CleavageModel.mat"), CCleavageModel()));
    ASSERT_EQ(RunOrvan({"parameters.txt"}, dir.Str()).m_iStatus, 0);

    const CRunResult result = RunCommand(ToolPath("TrainDetectabilityModel"), Args({"out"}), dir.Str());
    EXPECT_EQ(result.m_iStatus, 1);
    EXPECT_NE(result.m_strStdout.find("Error:\tThe digested peptides belong to 1 protein groups, fewer than the 3 folds"),
              std::string::npos)
        << result.m_strStdout;
    EXPECT_FALSE(fs::exists(dir.File("out/DetectabilityScores.txt")));

    // A directory without the full run's tables names the missing file.
    const CRunResult missing = RunCommand(ToolPath("TrainDetectabilityModel"), Args({"ident"}), dir.Str());
    EXPECT_EQ(missing.m_iStatus, 1);
    EXPECT_NE(missing.m_strStdout.find("Cannot open ident/DetectabilityTrainData.txt"), std::string::npos)
        << missing.m_strStdout;
}

TEST(DetectabilityToolsEndToEnd, ACapOnTrainingRowsIsDrawnAndRecorded)
{
    // 96 digested peptides (36 identified); the final model may learn from 40 of them.
    CTempDir dir;
    WriteSyntheticRun(dir.File("result"), 0, 12);
    const CRunResult train =
        RunCommand(ToolPath("TrainDetectabilityModel"), Args({"result", "--max-training-rows", "40"}), dir.Str());
    ASSERT_EQ(train.m_iStatus, 0) << train.m_strStdout << train.m_strStderr;

    // The scores file marks exactly the drawn peptides, and the model's counts are theirs.
    const auto vScores = Rows(ReadFile(dir.File("result/DetectabilityScores.txt")));
    ASSERT_EQ(vScores.size(), 97u);
    size_t iMarked = 0;
    size_t iMarkedIdentified = 0;
    for (size_t k = 1; k < vScores.size(); ++k) {
        const bool bMarked = vScores[k][3] == "1";
        iMarked += bMarked ? 1 : 0;
        iMarkedIdentified += bMarked && vScores[k][2] == "1" ? 1 : 0;
    }
    EXPECT_EQ(iMarked, 40u);
    const CDetectabilityModel model = CDetectabilityModel::Load(dir.File("result/DetectabilityModel.json"), 1);
    EXPECT_EQ(model.Attribute("training_rows"), "40");
    EXPECT_EQ(model.Attribute("training_positives"), std::to_string(iMarkedIdentified));
    const nlohmann::json metrics = nlohmann::json::parse(ReadFile(dir.File("result/DetectabilityModelMetrics.json")));
    EXPECT_EQ(metrics["max_training_rows"], 40);
    EXPECT_EQ(metrics["training_rows"], 40);

    // Without the cap every digested peptide is in the training set.
    const CRunResult all = RunCommand(ToolPath("TrainDetectabilityModel"), Args({"result", "--output", "all"}), dir.Str());
    ASSERT_EQ(all.m_iStatus, 0) << all.m_strStdout << all.m_strStderr;
    const auto vAllScores = Rows(ReadFile(dir.File("all/DetectabilityScores.txt")));
    for (size_t k = 1; k < vAllScores.size(); ++k) {
        EXPECT_EQ(vAllScores[k][3], "1") << k;
    }
    EXPECT_EQ(CDetectabilityModel::Load(dir.File("all/DetectabilityModel.json"), 1).Attribute("training_rows"), "96");
}

TEST(DetectabilityToolsEndToEnd, PredictDetectabilityServesTheScoresTheTrainerMeasured)
{
    // The bundled example's full run with the default cleavage model, the trainer's final model, then
    // PredictDetectability on the digested half's proteins (IdentifiedProteins.fasta) with the same
    // cleavage model: every peptide of DetectTestForAllPeptides.txt is served the score the final
    // model gives its row of that table. The trainer learns from the written values (six significant
    // digits), so a scorer that fed the model its unrounded values would send e.g. a fraction 4/15
    // to the other side of a split at 0.266667.
    CTempDir dir;
    const std::string strExample = SourcePath("examples/cptac-yeast-ups");
    fs::create_directory(dir.Path() / "result");
    fs::copy_file(strExample + "/parameters.txt", dir.File("parameters.txt"));
    fs::create_directory_symlink(strExample + "/identification", dir.File("identification"));
    fs::create_symlink(strExample + "/yeast-and-ups.fasta", dir.File("yeast-and-ups.fasta"));
    fs::copy_file(SourcePath("data/aaindex.ini"), dir.File("aaindex.ini"));
    fs::copy_file(SourcePath("data/CleavageModel-default.mat"), dir.File("result/CleavageModel.mat"));
    const CRunResult run = RunOrvan({"parameters.txt"}, dir.Str());
    ASSERT_EQ(run.m_iStatus, 0) << run.m_strStdout;
    const CRunResult train =
        RunCommand(ToolPath("TrainDetectabilityModel"), {"result", "--folds", "2", "--threads", "2"}, dir.Str());
    ASSERT_EQ(train.m_iStatus, 0) << train.m_strStdout << train.m_strStderr;
    // The model names its columns as the run's names file does: in the learner, which a reader of
    // the model file sees, and in its attributes. The index means carry the shipped table's accessions.
    std::vector<std::string> vRunNames;
    for (const auto& vRow : Rows(ReadFile(dir.File("result/DetectabilityFeatureNames.txt")))) {
        vRunNames.push_back(vRow.at(0));
    }
    ASSERT_EQ(vRunNames.size(), CFeatureMatrix::kColumnNum);
    EXPECT_EQ(vRunNames[0], "peptide_length");
    EXPECT_EQ(vRunNames[23], "AAindex_ANDN920101_mean");
    const nlohmann::json modelJson = nlohmann::json::parse(ReadFile(dir.File("result/DetectabilityModel.json")));
    EXPECT_EQ(modelJson["learner"]["feature_names"].get<std::vector<std::string>>(), vRunNames);
    EXPECT_EQ(nlohmann::json::parse(modelJson["learner"]["attributes"]["feature_names"].get<std::string>())
                  .get<std::vector<std::string>>(),
              vRunNames);
    const CRunResult predict =
        RunCommand(ToolPath("PredictDetectability"),
                   {"--model", "result/DetectabilityModel.json", "--fasta", "result/IdentifiedProteins.fasta",
                    "--cleavage-model", "result/CleavageModel.mat", "--output", "served.txt", "--threads", "2"},
                   dir.Str());
    ASSERT_EQ(predict.m_iStatus, 0) << predict.m_strStderr;

    // Measured: the final model on the rows as the trainer reads them.
    const CDetectabilityRun tables = LoadDetectabilityRun(dir.File("result"), 1, false);
    const CDetectabilityModel model = CDetectabilityModel::Load(dir.File("result/DetectabilityModel.json"), 1);
    const std::vector<double> vMeasured = model.Predict(tables.m_testRows);
    ASSERT_GT(vMeasured.size(), 1000u);

    // Served: the table's scores, joined by protein and peptide. The table writes a score with six
    // significant digits, so the same score gives the same text (for a probability below 1, at most
    // 5e-7 off; a ranking objective's scores are on a wider scale).
    // The probability, the last column, is the model's calibration map of the same score.
    std::map<std::pair<std::string, std::string>, std::string> mapServed;
    std::map<std::pair<std::string, std::string>, std::string> mapServedProbability;
    const auto vServed = Rows(ReadFile(dir.File("served.txt")));
    ASSERT_FALSE(vServed.empty());
    EXPECT_EQ(vServed[0].back(), "Probability");
    for (size_t k = 1; k < vServed.size(); ++k) {
        ASSERT_EQ(vServed[k].size(), 8u) << k;
        mapServed[{vServed[k][0], vServed[k][1]}] = vServed[k][5];
        mapServedProbability[{vServed[k][0], vServed[k][1]}] = vServed[k][7];
    }
    const CCalibrationMap calibration = ModelCalibration(model);
    ASSERT_FALSE(calibration.Empty());
    size_t iOtherProbability = 0;
    size_t iMissing = 0;
    size_t iDifferent = 0;
    double dLargest = 0.0;
    for (size_t i = 0; i < vMeasured.size(); ++i) {
        const auto it = mapServed.find({tables.m_vTestProteins[i], tables.m_vTestPeptides[i]});
        if (it == mapServed.end()) {
            ++iMissing;
            continue;
        }
        if (it->second != FormatDouble(vMeasured[i])) {
            ++iDifferent;
            dLargest = std::max(dLargest, std::fabs(std::stod(it->second) - vMeasured[i]));
        }
        const std::string& strProbability = mapServedProbability[{tables.m_vTestProteins[i], tables.m_vTestPeptides[i]}];
        iOtherProbability += strProbability != FormatDouble(calibration.Probability(vMeasured[i])) ? 1 : 0;
    }
    EXPECT_EQ(iMissing, 0u);
    EXPECT_EQ(iDifferent, 0u) << "of " << vMeasured.size() << " peptides; largest difference " << dLargest;
    EXPECT_EQ(iOtherProbability, 0u);

    // The figures by abundance: the kept side is the test set the trainer reports first, the dropped
    // side the identified proteins the run's filter wrote to AllIdentProteins.txt but not to
    // RemainIdentProteins.txt (its own record of the filter, read here instead of redone).
    const nlohmann::json metrics = nlohmann::json::parse(ReadFile(dir.File("result/DetectabilityModelMetrics.json")));
    // The calibration's error on held-out proteins, as the trainer says it on standard error.
    ASSERT_TRUE(metrics.contains("calibration"));
    const double dError = metrics["calibration"]["expected_calibration_error"].get<double>();
    EXPECT_GE(dError, 0.0);
    EXPECT_LT(dError, 0.5);
    char acError[32];
    std::snprintf(acError, sizeof acError, "%.4f", dError);
    EXPECT_NE(train.m_strStderr.find(std::string("expected calibration error on held-out proteins ") + acError),
              std::string::npos)
        << train.m_strStderr;
    ASSERT_TRUE(metrics.contains("by_abundance")) << train.m_strStderr;
    EXPECT_EQ(metrics["by_abundance"]["kept"]["model"], metrics["model"]);
    EXPECT_EQ(metrics["by_abundance"]["kept"]["peptides"], tables.m_vTestLabels.size());
    const auto Accessions = [&](const std::string& strFile) {
        std::set<std::string> setNames;
        const auto vRows = Rows(ReadFile(dir.File("result/" + strFile)));
        for (size_t k = 1; k < vRows.size(); ++k) {
            setNames.insert(vRows[k][0]);
        }
        return setNames;
    };
    const std::set<std::string> setKept = Accessions("RemainIdentProteins.txt");
    std::set<std::string> setFiltered;
    for (const std::string& strName : Accessions("AllIdentProteins.txt")) {
        if (setKept.count(strName) == 0) {
            setFiltered.insert(strName);
        }
    }
    // The reused run stages report their loading and digestion lines; none of it is the trainer's to show.
    CRecordingReporter reporter;
    const CDroppedProteinRows dropped =
        LoadDroppedProteinRows(dir.File("result"), tables.m_iMinLength, tables.m_iMaxLength, 2, reporter);
    EXPECT_TRUE(reporter.Empty());
    EXPECT_EQ(std::set<std::string>(dropped.m_vProteins.begin(), dropped.m_vProteins.end()), setFiltered);
    EXPECT_EQ(metrics["by_abundance"]["dropped"]["peptides"], dropped.m_vLabels.size());
    EXPECT_EQ(dropped.m_rows.RowNum(), dropped.m_vLabels.size());

    // Graded relevance on the same run: the grades come from the example's own peptide table, derived
    // here from its columns (a group-unique row's count is its number of "MS/MS IDs"; an identified
    // digested peptide without such a row is grade 1), and only the learning changes: the baselines
    // are measured on identified or not, as in the binary training.
    EXPECT_EQ(CDetectabilityModel::Load(dir.File("result/DetectabilityModel.json"), 1).Attribute("relevance"), "");
    EXPECT_FALSE(metrics.contains("relevance"));
    const CRunResult graded = RunCommand(
        ToolPath("TrainDetectabilityModel"),
        {"result", "--folds", "2", "--threads", "2", "--kept-only", "--relevance", "counts", "--output", "graded"}, dir.Str());
    ASSERT_EQ(graded.m_iStatus, 0) << graded.m_strStdout << graded.m_strStderr;
    const auto vPeptideRows = Rows(ReadFile(strExample + "/identification/peptides.txt"));
    const auto Column = [&](const std::string& strName) {
        return static_cast<size_t>(std::find(vPeptideRows[0].begin(), vPeptideRows[0].end(), strName) - vPeptideRows[0].begin());
    };
    const size_t iSequence = Column("Sequence");
    const size_t iUnique = Column("Unique (Groups)");
    const size_t iIds = Column("MS/MS IDs");
    ASSERT_LT(iIds, vPeptideRows[0].size());
    std::map<std::string, int> mapCounts;
    for (size_t k = 1; k < vPeptideRows.size(); ++k) {
        const std::vector<std::string>& vRow = vPeptideRows[k];
        if (vRow.size() > iIds && vRow[iUnique] == "yes") {
            const std::string& strIds = vRow[iIds];
            mapCounts.emplace(vRow[iSequence], strIds.empty() ? 0 : 1 + static_cast<int>(std::count(strIds.begin(), strIds.end(), ';')));
        }
    }
    std::vector<size_t> vPerGrade(6, 0);
    for (size_t i = 0; i < tables.m_vTestLabels.size(); ++i) {
        if (tables.m_vTestLabels[i] == 0) {
            ++vPerGrade[0];
            continue;
        }
        const auto it = mapCounts.find(tables.m_vTestPeptides[i]);
        const int iCount = it == mapCounts.end() ? 0 : it->second;
        // 1 spectrum: 1; 2-3: 2; 4-7: 3; 8-15: 4; 16 and more: 5.
        ++vPerGrade[iCount >= 16 ? 5 : iCount >= 8 ? 4 : iCount >= 4 ? 3 : iCount >= 2 ? 2 : 1];
    }
    std::string strPerGrade;
    for (size_t n : vPerGrade) {
        strPerGrade += " " + std::to_string(n);
    }
    EXPECT_GT(vPerGrade[5], 0u); // the example has peptides of every band
    EXPECT_NE(graded.m_strStderr.find("Relevance: grades from spectral counts, rows per grade 0..5:" + strPerGrade + "\n"),
              std::string::npos)
        << graded.m_strStderr;
    const nlohmann::json gradedMetrics = nlohmann::json::parse(ReadFile(dir.File("graded/DetectabilityModelMetrics.json")));
    EXPECT_EQ(gradedMetrics["relevance"], "counts");
    EXPECT_EQ(CDetectabilityModel::Load(dir.File("graded/DetectabilityModel.json"), 1).Attribute("relevance"), "counts");
    EXPECT_EQ(gradedMetrics["cleavage_probability"], metrics["cleavage_probability"]);
    EXPECT_EQ(gradedMetrics["length"], metrics["length"]);
}

TEST(DetectabilityToolsEndToEnd, OneFigureEverywhereAndTheObjectiveNamed)
{
    CTempDir dir;
    WriteSyntheticRun(dir.File("result"), 0, 12);
    const CRunResult train = RunCommand(ToolPath("TrainDetectabilityModel"), Args({"result"}), dir.Str());
    ASSERT_EQ(train.m_iStatus, 0) << train.m_strStdout << train.m_strStderr;
    const nlohmann::json metrics = nlohmann::json::parse(ReadFile(dir.File("result/DetectabilityModelMetrics.json")));
    // The trees rank each protein's peptides by default (rank:ndcg: on the multi-run example it picked
    // the best peptide of a protein more often than the binary objective on every seed tried).
    EXPECT_EQ(metrics["objective"], "rank:ndcg");
    EXPECT_EQ(CDetectabilityModel::Load(dir.File("result/DetectabilityModel.json"), 1).Attribute("objective"), "rank:ndcg");

    // The reported ROC AUC is that of the out-of-fold scores as DetectabilityScores.txt holds them,
    // counted here pair by pair (ties half); the folds' spread stands beside it.
    const auto vScores = Rows(ReadFile(dir.File("result/DetectabilityScores.txt")));
    std::vector<double> vPositive;
    std::vector<double> vNegative;
    for (size_t k = 1; k < vScores.size(); ++k) {
        (vScores[k][2] == "1" ? vPositive : vNegative).push_back(std::stod(vScores[k][4]));
    }
    double dPairs = 0.0;
    for (double dPositive : vPositive) {
        for (double dNegative : vNegative) {
            dPairs += dPositive > dNegative ? 1.0 : dPositive == dNegative ? 0.5 : 0.0;
        }
    }
    const double dAuc = dPairs / static_cast<double>(vPositive.size() * vNegative.size());
    EXPECT_NEAR(metrics["model"]["roc_auc"].get<double>(), dAuc, 1e-12);
    EXPECT_GE(metrics["fold_spread"]["model"]["roc_auc"].get<double>(), 0.0);
    EXPECT_EQ(metrics["fold_mean"]["cleavage_probability"]["top1_hit_rate"], 1.0);
    // The console and the report state the same figure.
    char acAuc[16];
    std::snprintf(acAuc, sizeof acAuc, "%.4f", dAuc);
    EXPECT_NE(train.m_strStdout.find(std::string("model                 ") + acAuc + " (sd "), std::string::npos)
        << train.m_strStdout;
    const nlohmann::json stats = nlohmann::json::parse(ReadFile(dir.File("result/orvan_detectability_stats_mqc.json")));
    EXPECT_NEAR(stats["data"]["result"]["detectability_auc"].get<double>(), dAuc, 1e-12);
    const nlohmann::json roc = nlohmann::json::parse(ReadFile(dir.File("result/orvan_detectability_roc_mqc.json")));
    std::snprintf(acAuc, sizeof acAuc, "%.3f", dAuc);
    EXPECT_TRUE(roc["data"].contains(std::string("Detectability model (AUC ") + acAuc + ")")) << roc["data"].dump();

    // Each objective learns column 10, which puts the identified peptides first within each
    // protein. Its name goes into the figures and the model.
    for (const std::string strObjective : {"binary", "rank:pairwise"}) {
        const CRunResult ranked = RunCommand(ToolPath("TrainDetectabilityModel"),
                                             Args({"result", "--output", "ranked", "--objective", strObjective}), dir.Str());
        ASSERT_EQ(ranked.m_iStatus, 0) << ranked.m_strStdout << ranked.m_strStderr;
        const nlohmann::json rankedMetrics =
            nlohmann::json::parse(ReadFile(dir.File("ranked/DetectabilityModelMetrics.json")));
        EXPECT_EQ(rankedMetrics["objective"], strObjective);
        EXPECT_EQ(rankedMetrics["model"]["top1_hit_rate"], 1.0) << strObjective;
        EXPECT_EQ(CDetectabilityModel::Load(dir.File("ranked/DetectabilityModel.json"), 1).Attribute("objective"),
                  strObjective);
    }
    const CRunResult logistic = RunCommand(ToolPath("TrainDetectabilityModel"),
                                           Args({"result", "--model", "logistic", "--objective", "rank:ndcg"}), dir.Str());
    EXPECT_EQ(logistic.m_iStatus, 1);
    EXPECT_NE(logistic.m_strStdout.find("--objective rank:ndcg needs --model trees."), std::string::npos)
        << logistic.m_strStdout;
    // Without --objective the logistic regression learns the binary objective.
    const CRunResult logisticDefault = RunCommand(
        ToolPath("TrainDetectabilityModel"), Args({"result", "--model", "logistic", "--output", "logistic"}), dir.Str());
    ASSERT_EQ(logisticDefault.m_iStatus, 0) << logisticDefault.m_strStdout << logisticDefault.m_strStderr;
    EXPECT_EQ(nlohmann::json::parse(ReadFile(dir.File("logistic/DetectabilityModelMetrics.json")))["objective"], "binary");
    EXPECT_EQ(RunCommand(ToolPath("TrainDetectabilityModel"), Args({"result", "--objective", "ndcg"}), dir.Str()).m_iStatus,
              2);
}

TEST(DetectabilityToolsEndToEnd, GradedRelevanceNeedsARankingObjectiveAndTheRunsPeptideTable)
{
    // Grades only mean something to a ranking objective; their counts come from the peptide table
    // the run summary records, which a run written without one does not have.
    CTempDir dir;
    WriteSyntheticRun(dir.File("run"), 0, 12);
    fs::remove(dir.File("run/RunSummary.json"));
    const struct {
        std::vector<std::string> vArgs;
        const char* pMessage;
    } aCases[] = {
        {{"run", "--relevance", "counts", "--objective", "binary"}, "--relevance counts needs a ranking objective"},
        {{"run", "--relevance", "counts", "--model", "logistic"}, "--relevance counts needs a ranking objective"},
        {{"run", "--relevance", "counts"}, "RunSummary.json, the record of the run's inputs."},
    };
    for (const auto& c : aCases) {
        const CRunResult result = RunCommand(ToolPath("TrainDetectabilityModel"), c.vArgs, dir.Str());
        EXPECT_EQ(result.m_iStatus, 1) << c.pMessage;
        EXPECT_NE(result.m_strStdout.find(std::string("Error:\t")), std::string::npos) << result.m_strStdout;
        EXPECT_NE(result.m_strStdout.find(c.pMessage), std::string::npos) << result.m_strStdout;
        EXPECT_FALSE(fs::exists(dir.File("run/DetectabilityModel.json"))) << c.pMessage;
    }
    EXPECT_EQ(RunCommand(ToolPath("TrainDetectabilityModel"), Args({"run", "--relevance", "spectra"}), dir.Str()).m_iStatus,
              2);
}

TEST(DetectabilityToolsEndToEnd, ChecksOnTheResultDirectoriesComeBeforeAnyTraining)
{
    // A held-out run needs another to train on, and a pooled model needs a folder of its own: both
    // are refused from the command line alone, and nothing is written.
    CTempDir dir;
    WriteSyntheticRun(dir.File("run"), 0, 12);
    WriteSyntheticRun(dir.File("run2"), 0, 12);
    const struct {
        std::vector<std::string> vArgs;
        const char* pMessage;
    } aCases[] = {
        {{"run", "--leave-one-run-out"}, "Error:\t--leave-one-run-out needs at least two result directories.\n"},
        {{"run", "run2"}, "Error:\tSeveral result directories need --output DIR for the pooled model.\n"},
    };
    for (const auto& c : aCases) {
        const CRunResult result = RunCommand(ToolPath("TrainDetectabilityModel"), c.vArgs, dir.Str());
        EXPECT_EQ(result.m_iStatus, 1) << c.pMessage;
        EXPECT_NE(result.m_strStdout.find(c.pMessage), std::string::npos) << result.m_strStdout;
        for (const char* pRun : {"run", "run2"}) {
            EXPECT_FALSE(fs::exists(dir.File(std::string(pRun) + "/DetectabilityModel.json"))) << c.pMessage;
        }
    }
}
