// The shipped detectability model: it loads with its calibration map and the digestion it was trained
// on, PredictDetectability scores with it when no model is given (and says so), and the rebuild script
// makes it again byte for byte from the real sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "common/Number.h"
#include "common/Text.h"
#include "detectability/DefaultDetectabilityModel.h"
#include "detectability/model/Calibration.h"
#include "detectability/model/DetectabilityModel.h"
#include "detectability/model/ProteinScoring.h"
#include "tests/EndToEnd.h"
#include "tests/TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

TEST(DefaultDetectabilityModelTool, ShipsLoadsAndServesWhenNoModelIsGiven)
{
    const std::string strShipped = SourcePath(std::string("data/") + kDefaultDetectabilityModelName);
    const CDetectabilityModel model = CDetectabilityModel::Load(strShipped, 1);
    int iMinLength = 0;
    int iMaxLength = 0;
    ModelLengthRange(model, iMinLength, iMaxLength);
    EXPECT_LE(iMinLength, 7);
    EXPECT_GE(iMaxLength, 30);
    EXPECT_EQ(model.Attribute("cleavage_sites"), "KR");
    const CCalibrationMap calibration = ModelCalibration(model);
    ASSERT_FALSE(calibration.Empty());
    // A probability map over a ranking score: it rises from near nothing to a clear majority.
    EXPECT_LT(calibration.m_vProbabilities.front(), 0.05);
    EXPECT_GT(calibration.m_vProbabilities.back(), 0.5);
    // The build-tree lookup finds the checkout's file.
    EXPECT_FALSE(FindDefaultDetectabilityModel(ToolPath("PredictDetectability")).empty());

    // Without --model (and without a CleavageModel.mat in the working directory) the shipped models
    // serve: the same table as naming both, and a note on standard error that says which.
    CTempDir dir;
    fs::copy_file(SourcePath("data/aaindex.ini"), dir.File("aaindex.ini"));
    WriteFile(dir.File("proteins.fasta"), ">sp|P1|ONE\nMKWVTFISLLLLFSSAYSRGVFRRDTHKSEIAHRFKDLGEEHFK\n"
                                          ">sp|P2|TWO\nMAGLNSLEAVKRKIQALQQQADEAEDRAQGLQRELDGERERR\n");
    const CRunResult byDefault =
        RunCommand(ToolPath("PredictDetectability"), {"--fasta", "proteins.fasta", "--threads", "1"}, dir.Str());
    ASSERT_EQ(byDefault.m_iStatus, 0) << byDefault.m_strStderr;
    EXPECT_NE(byDefault.m_strStderr.find("No --model given: scoring with the shipped detectability model"),
              std::string::npos)
        << byDefault.m_strStderr;
    EXPECT_NE(byDefault.m_strStderr.find("using the shipped cleavage model"), std::string::npos) << byDefault.m_strStderr;
    const CRunResult named = RunCommand(ToolPath("PredictDetectability"),
                                        {"--fasta", "proteins.fasta", "--threads", "1", "--model", strShipped,
                                         "--cleavage-model", SourcePath("data/CleavageModel-default.mat")},
                                        dir.Str());
    ASSERT_EQ(named.m_iStatus, 0) << named.m_strStderr;
    EXPECT_EQ(byDefault.m_strStdout, named.m_strStdout);
    EXPECT_EQ(named.m_strStderr.find("shipped"), std::string::npos) << named.m_strStderr;
    EXPECT_EQ(byDefault.m_strStdout.substr(0, byDefault.m_strStdout.find('\n')),
              "Protein\tPeptide\tStart\tEnd\tCleavageProbability\tScore\tRank\tProbability");
}

// DesignAssayPanel without --model scores with the same shipped models, says so, and makes the panel
// that naming both gives; the shipped model's map gives every candidate a probability.
TEST(DefaultDetectabilityModelTool, ThePanelScoresWithTheShippedModelsWhenNoModelIsGiven)
{
    const std::string strShipped = SourcePath(std::string("data/") + kDefaultDetectabilityModelName);
    CTempDir dir;
    fs::copy_file(SourcePath("data/aaindex.ini"), dir.File("aaindex.ini"));
    WriteFile(dir.File("proteins.fasta"), ">sp|P1|ONE\nMKWVTFISLLLLFSSAYSRGVFRRDTHKSEIAHRFKDLGEEHFK\n"
                                          ">sp|P2|TWO\nMAGLNSLEAVKRKIQALQQQADEAEDRAQGLQRELDGERERR\n");
    const CRunResult byDefault = RunCommand(ToolPath("DesignAssayPanel"),
                                            {"--fasta", "proteins.fasta", "--threads", "1", "-o", "default"}, dir.Str());
    ASSERT_EQ(byDefault.m_iStatus, 0) << byDefault.m_strStderr;
    EXPECT_NE(byDefault.m_strStderr.find("No --model given: scoring with the shipped detectability model"),
              std::string::npos)
        << byDefault.m_strStderr;
    EXPECT_NE(byDefault.m_strStderr.find("using the shipped cleavage model"), std::string::npos) << byDefault.m_strStderr;
    EXPECT_NE(ReadFile(dir.File("default/AssaySettings.txt"))
                  .find(std::string(kDefaultDetectabilityModelName) + " --weak-probability 0.1 (WeakProtein: probability below 0.1)\n"),
              std::string::npos);
    const CRunResult named = RunCommand(ToolPath("DesignAssayPanel"),
                                        {"--fasta", "proteins.fasta", "--threads", "1", "-o", "named", "--model", strShipped,
                                         "--cleavage-model", SourcePath("data/CleavageModel-default.mat")},
                                        dir.Str());
    ASSERT_EQ(named.m_iStatus, 0) << named.m_strStderr;
    EXPECT_EQ(named.m_strStderr.find("shipped"), std::string::npos) << named.m_strStderr;
    // The rows, without the "#" lines that name the model's path.
    const auto Rows = [&](const std::string& strFile) {
        std::string strRows;
        for (const std::string& strLine : SplitString(ReadFile(dir.File(strFile)), '\n')) {
            if (!strLine.empty() && strLine[0] != '#') {
                strRows += strLine + '\n';
            }
        }
        return strRows;
    };
    const std::string strCandidates = Rows("default/AssayCandidates.tsv");
    EXPECT_EQ(strCandidates, Rows("named/AssayCandidates.tsv"));
    EXPECT_EQ(Rows("default/AssayPanel.tsv"), Rows("named/AssayPanel.tsv"));
    // Candidates of both proteins, each with a probability between 0 and 1.
    const std::vector<std::string> vLines = SplitString(strCandidates, '\n');
    ASSERT_GT(vLines.size(), 3u);
    for (size_t i = 1; i < vLines.size(); ++i) {
        if (vLines[i].empty()) {
            continue;
        }
        const std::vector<std::string> vRow = SplitString(vLines[i], '\t');
        ASSERT_EQ(vRow.size(), 18u) << vLines[i];
        const double dProbability = std::stod(vRow[17]);
        EXPECT_GE(dProbability, 0.0) << vLines[i];
        EXPECT_LE(dProbability, 1.0) << vLines[i];
    }
}

// A stated identified share moves every probability the same way in log-odds, so that the scored
// digest averages that share; the scores and ranks stay. Shares outside (0, 1) are refused.
TEST(DefaultDetectabilityModelTool, TheStatedIdentifiedShareMovesTheProbabilities)
{
    CTempDir dir;
    fs::copy_file(SourcePath("data/aaindex.ini"), dir.File("aaindex.ini"));
    WriteFile(dir.File("proteins.fasta"), ">sp|P1|ONE\nMKWVTFISLLLLFSSAYSRGVFRRDTHKSEIAHRFKDLGEEHFK\n"
                                          ">sp|P2|TWO\nMAGLNSLEAVKRKIQALQQQADEAEDRAQGLQRELDGERERR\n");
    // Per row: the columns before Probability, and Probability.
    const auto Table = [&](const std::vector<std::string>& vMore, std::string& strStderr) {
        std::vector<std::string> vArguments = {"--fasta", "proteins.fasta", "--threads", "1"};
        vArguments.insert(vArguments.end(), vMore.begin(), vMore.end());
        const CRunResult result = RunCommand(ToolPath("PredictDetectability"), vArguments, dir.Str());
        EXPECT_EQ(result.m_iStatus, 0) << result.m_strStderr;
        strStderr = result.m_strStderr;
        std::vector<std::pair<std::string, double>> vRows;
        const std::vector<std::string> vLines = SplitString(result.m_strStdout, '\n');
        for (size_t i = 1; i < vLines.size(); ++i) {
            if (!vLines[i].empty()) {
                const std::size_t iLast = vLines[i].rfind('\t');
                vRows.emplace_back(vLines[i].substr(0, iLast), std::stod(vLines[i].substr(iLast + 1)));
            }
        }
        return vRows;
    };
    std::string strStderr;
    const auto vServed = Table({}, strStderr);
    EXPECT_EQ(strStderr.find("Probabilities moved"), std::string::npos) << strStderr;
    ASSERT_GT(vServed.size(), 4u);
    double dServedMean = 0.0;
    for (const auto& row : vServed) {
        dServedMean += row.second / static_cast<double>(vServed.size());
    }
    // One share above the served mean and one below: every probability moves up or down with it
    // (strictly, except at 0 or 1), the rows keep their scores and ranks, the mean is the share.
    for (const double dShare : {std::min(0.9, dServedMean + 0.2), dServedMean / 2.0}) {
        const auto vMoved = Table({"--identified-share", FormatDouble(dShare)}, strStderr);
        EXPECT_NE(strStderr.find("Probabilities moved to a run that identifies"), std::string::npos) << strStderr;
        ASSERT_EQ(vMoved.size(), vServed.size());
        double dMean = 0.0;
        for (size_t i = 0; i < vMoved.size(); ++i) {
            EXPECT_EQ(vMoved[i].first, vServed[i].first);
            const double dServed = vServed[i].second;
            if (dServed > 0.0 && dServed < 1.0) {
                EXPECT_EQ(vMoved[i].second > dServed, dShare > dServedMean) << vMoved[i].first;
            }
            dMean += vMoved[i].second / static_cast<double>(vMoved.size());
        }
        // Six decimals written: the mean of the rounded values within 5e-7 of the share.
        EXPECT_NEAR(dMean, dShare, 1e-6) << dShare;
    }
    for (const char* pBad : {"0", "1", "1.5", "-0.2", "x"}) {
        const CRunResult refused = RunCommand(
            ToolPath("PredictDetectability"), {"--fasta", "proteins.fasta", "--threads", "1", "--identified-share", pBad},
            dir.Str());
        EXPECT_NE(refused.m_iStatus, 0) << pBad;
        EXPECT_TRUE(refused.m_strStdout.empty()) << pBad;
        EXPECT_NE(refused.m_strStderr.find("--identified-share"), std::string::npos) << refused.m_strStderr;
    }

    // The panel states the share in its settings and moves its candidates' probabilities up with a
    // share above the served one.
    const auto Probabilities = [&](const std::string& strFile) {
        std::vector<double> vOut;
        for (const std::string& strLine : SplitString(ReadFile(dir.File(strFile)), '\n')) {
            if (!strLine.empty() && strLine[0] != '#' && strLine.rfind("Protein\t", 0) != 0) {
                vOut.push_back(std::stod(strLine.substr(strLine.rfind('\t') + 1)));
            }
        }
        return vOut;
    };
    ASSERT_EQ(RunCommand(ToolPath("DesignAssayPanel"), {"--fasta", "proteins.fasta", "--threads", "1", "-o", "served"},
                         dir.Str())
                  .m_iStatus,
              0);
    const CRunResult deeper =
        RunCommand(ToolPath("DesignAssayPanel"),
                   {"--fasta", "proteins.fasta", "--threads", "1", "-o", "deeper", "--identified-share", "0.9"}, dir.Str());
    ASSERT_EQ(deeper.m_iStatus, 0) << deeper.m_strStderr;
    EXPECT_NE(ReadFile(dir.File("deeper/AssaySettings.txt")).find(" --identified-share 0.9 (WeakProtein:"), std::string::npos);
    const std::vector<double> vServedPanel = Probabilities("served/AssayCandidates.tsv");
    const std::vector<double> vDeeperPanel = Probabilities("deeper/AssayCandidates.tsv");
    ASSERT_EQ(vServedPanel.size(), vDeeperPanel.size());
    ASSERT_FALSE(vServedPanel.empty());
    for (size_t i = 0; i < vServedPanel.size(); ++i) {
        EXPECT_GE(vDeeperPanel[i], vServedPanel[i]) << i;
    }
}

// The real sets are not part of the checkout; the test runs where they lie beside it (or where
// ORVAN_REAL_DATA points).
TEST(DefaultDetectabilityModelTool, RebuildsByteForByteFromTheRealSets)
{
    const char* pData = std::getenv("ORVAN_REAL_DATA");
    const std::string strData = pData != nullptr ? pData : SourcePath("../shared/data/real");
    if (!fs::exists(strData + "/mztab-quantms-pxd040438-plasma/PXD040438.mzTab")) {
        GTEST_SKIP() << "the real sets are not in " << strData;
    }
    CTempDir dir;
    const CRunResult result = RunCommand("/bin/sh",
                                         {SourcePath("scripts/rebuild-default-detectability-model"), strData,
                                          dir.File("model.json"), fs::path(ToolPath("TrainDetectabilityModel")).parent_path().string()},
                                         dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStdout << result.m_strStderr;
    EXPECT_TRUE(ReadFile(dir.File("model.json")) == ReadFile(SourcePath(std::string("data/") + kDefaultDetectabilityModelName)));
}
