// A full run of the built program with a trained cleavage model: every output file of the run, and
// the detectability files line by line. Every count and value below is worked out by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "results/CleavageModelFile.h"
#include "common/Text.h"
#include "tests/FourProteinRun.h"
#include "tests/EndToEnd.h"
#include "tests/TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Four proteins. A (spectral count 5, coverage 1) and B (3, 3/7) lead both rankings, C and D are
// removed; the seed-0 split selects A for the cleavage training, so B = MDEKGHR is digested (lengths
// 3 to 7: MDEK, GHR, MDEKGHR, DEK, DEKGHR). DEK is identified with 3 spectra: the one high peptide.

struct CFixture {
    CTempDir m_dir;
    CFixture()
    {
        WriteFourProteinRun(m_dir, "2", "0");
        fs::copy_file(SourcePath("data/aaindex.ini"), m_dir.File("aaindex.ini"));
        // All weights and the bias 0: every site is cut with probability 1/2.
        EXPECT_NO_THROW(WriteCleavageModel(Out("CleavageModel.mat"), CCleavageModel()));
    }
    std::string Out(const std::string& strName) const { return m_dir.File("out/" + strName); }
};

std::vector<std::vector<std::string>> Rows(const std::string& strText)
{
    std::vector<std::vector<std::string>> vRows;
    for (const std::string& strLine : SplitString(strText, '\n')) {
        vRows.push_back(SplitString(strLine, '\t'));
    }
    // The text ends with a line feed: the last split piece is empty.
    if (!vRows.empty() && vRows.back().empty()) {
        vRows.pop_back();
    }
    return vRows;
}

} // namespace

TEST(DetectabilityEndToEnd, AFullRunWritesEveryFileAndEndsWithStatusZero)
{
    CFixture fixture;
    const CRunResult result = RunOrvan({"parameters.txt"}, fixture.m_dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStdout << result.m_strStderr;

    // Every output file: its lines and the fields of each line (0 for a file without lines).
    struct CShape {
        size_t m_iLines;
        size_t m_iFields;
    };
    const std::map<std::string, CShape> mapShapes = {
        {"MissingProteins.txt", {0, 0}},
        {"IdentProteinsWithoutSeq.txt", {0, 0}},
        {"IdentifiedProteins.fasta", {2, 1}}, // B
        {"IdentifiedPeptides.txt", {6, 2}},   // header, 4 of A, 1 of B
        {"AllIdentProteins.txt", {5, 5}},
        {"RemainIdentProteins.txt", {3, 5}},
        {"FilteredProteins.txt", {2, 1}}, // the peptides of C and D
        {"AllLikelyCleavageSites.txt", {6, 5}},
        {"mcsites.txt", {2, 6}},
        {"McSitesMidR.txt", {1, 6}},
        {"McSitesMidK.txt", {2, 6}},
        {"nmcsites.txt", {2, 6}},
        {"NMcSitesMidR.txt", {1, 6}},
        {"NMcSitesMidK.txt", {2, 6}},
        {"CCleavagePredictorTrainXY.txt", {2, 169}},
        {"CleavageTestSet.txt", {9, 169}}, // 168 values, each followed by a tab
        {"AllPepCleavageProsUsedInDetectModel.txt", {6, 11}},
        {"Randoms.txt", {1, 4}},
        {"HighDetectedPeptides0.txt", {1, 2}},
        {"LowDetectedPeptides0.txt", {1, 2}},
        {"PeptidesInTrainSet.txt", {2, 2}},
        {"PeptidesInTrainSet_PeptideSieve.txt", {2, 2}},
        {"DetectabilityTrainData.txt", {2, 589}},
        {"DetectTestForAllPeptides.txt", {5, 590}}, // a tab after the label
    };
    for (const auto& [strName, shape] : mapShapes) {
        EXPECT_TRUE(fs::exists(fixture.Out(strName))) << strName;
        const auto vRows = Rows(ReadFile(fixture.Out(strName)));
        EXPECT_EQ(vRows.size(), shape.m_iLines) << strName;
        for (const auto& vFields : vRows) {
            EXPECT_EQ(vFields.size(), shape.m_iFields) << strName;
        }
    }
    EXPECT_TRUE(fs::exists(fixture.Out("Log.txt")));
    EXPECT_TRUE(fs::exists(fixture.Out("RunSummary.json")));
    size_t iFiles = 0;
    for (const auto& entry : fs::directory_iterator(fixture.m_dir.Path() / "out")) {
        // The QC report's views (*_mqc.json) have a test of their own.
        const std::string strName = entry.path().filename().string();
        iFiles += strName != "CleavageModel.mat" && strName.find("_mqc.") == std::string::npos;
    }
    EXPECT_EQ(iFiles, 27u); // the 24 above, the log, the value names and the run summary; no temporary file
    // One name for each of the 588 values of a training or test row.
    EXPECT_EQ(Rows(ReadFile(fixture.Out("DetectabilityFeatureNames.txt"))).size(), 588u);

    // The draw: 2357136044 mod 5 = 4 picks DEKGHR, the one low peptide needed. With every site at 1/2,
    // DEK (both ends inside B) has 1/4, DEKGHR (it ends B, one inner K) 1/2 * 1/2.
    EXPECT_EQ(ReadFile(fixture.Out("Randoms.txt")), "4\t0\t0\t0\n");
    EXPECT_EQ(ReadFile(fixture.Out("HighDetectedPeptides0.txt")), "DEK\t0.25\n");
    EXPECT_EQ(ReadFile(fixture.Out("LowDetectedPeptides0.txt")), "DEKGHR\t0.25\n");
    EXPECT_EQ(ReadFile(fixture.Out("PeptidesInTrainSet.txt")), "DEK\t1\nDEKGHR\t0\n");
    EXPECT_EQ(ReadFile(fixture.Out("PeptidesInTrainSet_PeptideSieve.txt")), "MDEKG\t1\nMDEKGHR \t0\n");

    const auto vTrain = Rows(ReadFile(fixture.Out("DetectabilityTrainData.txt")));
    ASSERT_EQ(vTrain.size(), 2u);
    // Length, missed sites, ..., cleavage probability, label.
    EXPECT_EQ(vTrain[0][0], "3");
    EXPECT_EQ(vTrain[0][1], "0");
    EXPECT_EQ(vTrain[0][587], "0.25");
    EXPECT_EQ(vTrain[0][588], "1");
    EXPECT_EQ(vTrain[1][0], "6");
    EXPECT_EQ(vTrain[1][1], "1");
    EXPECT_EQ(vTrain[1][587], "0.25");
    EXPECT_EQ(vTrain[1][588], "0");

    // The test set in digestion order; GHR and MDEKGHR end B, so only their left site counts.
    const auto vTest = Rows(ReadFile(fixture.Out("DetectTestForAllPeptides.txt")));
    ASSERT_EQ(vTest.size(), 5u);
    const struct {
        const char* pLength;
        const char* pMissed;
        const char* pCleavagePro;
        const char* pLabel;
    } aExpected[] = {{"4", "0", "0.25", "0"},
                     {"3", "0", "0.5", "0"},
                     {"7", "1", "0.25", "0"},
                     {"3", "0", "0.25", "1"},
                     {"6", "1", "0.25", "0"}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(vTest[i][0], aExpected[i].pLength) << i;
        EXPECT_EQ(vTest[i][1], aExpected[i].pMissed) << i;
        EXPECT_EQ(vTest[i][587], aExpected[i].pCleavagePro) << i;
        EXPECT_EQ(vTest[i][588], aExpected[i].pLabel) << i;
        EXPECT_EQ(vTest[i][589], "") << i;
    }
    // The high peptide DEK has the features of its row in the test set, label aside.
    EXPECT_EQ(std::vector<std::string>(vTrain[0].begin(), vTrain[0].begin() + 588),
              std::vector<std::string>(vTest[3].begin(), vTest[3].begin() + 588));

    const std::string strDetectLog =
        "Set parameters for detectability predictor model\n"
        "Get 1 high detectability peptides.\n"
        "The number of digestion peptides: 5\n"
        "Get 1 low detectability peptides.\n"
        "Save the training peptides into out/PeptidesInTrainSet.txt\n"
        "Save the training peptides into out/PeptidesInTrainSet_PeptideSieve.txt\n"
        "Training data for detectabiltiy model is ready\n"
        "Save the training set of detectability model into out/DetectabilityTrainData.txt\n"
        "Save the detectability test set of digested peptides into out/DetectTestForAllPeptides.txt\n";
    const std::string strLog = ReadFile(fixture.Out("Log.txt"));
    const size_t iStart = strLog.find("Set parameters for detectability predictor model");
    ASSERT_NE(iStart, std::string::npos) << strLog;
    EXPECT_EQ(strLog.substr(iStart), strDetectLog + "The detectability model use 0.000000 s\n");
    const size_t iConsoleStart = result.m_strStdout.find("Set parameters for detectability predictor model");
    ASSERT_NE(iConsoleStart, std::string::npos);
    EXPECT_EQ(result.m_strStdout.substr(iConsoleStart), strDetectLog + "The detectability model use 0 s\n");
}

TEST(DetectabilityEndToEnd, TheRunSummaryListsEveryFileInTheResultDirectory)
{
    // A user who checks RunSummary.json against the directory must find every file the run wrote: the
    // only other files are the summary itself, the model the user put there and the QC report's views.
    CFixture fixture;
    const CRunResult result = RunOrvan({"parameters.txt"}, fixture.m_dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStdout << result.m_strStderr;
    const nlohmann::json summary = nlohmann::json::parse(ReadFile(fixture.Out("RunSummary.json")));
    std::set<std::string> setListed;
    for (const auto& output : summary.at("outputs")) {
        setListed.insert(output.at("file").get<std::string>());
    }
    std::set<std::string> setWritten;
    for (const auto& entry : fs::directory_iterator(fixture.m_dir.Path() / "out")) {
        const std::string strName = entry.path().filename().string();
        if (strName != "RunSummary.json" && strName != "CleavageModel.mat" && strName.find("_mqc.") == std::string::npos) {
            setWritten.insert(strName);
        }
    }
    EXPECT_EQ(setListed, setWritten);
    EXPECT_TRUE(setListed.count("DetectabilityFeatureNames.txt"));
}

TEST(DetectabilityEndToEnd, TheRunSummaryGivesTheCountOfEveryStage)
{
    // The counts that the QC report and the detectability tools read, by hand: seven group-unique
    // peptides of four groups, all with a sequence; A and B kept. In A = GGKAAAKCCR the K after GGK
    // is cut (2 spectra end there, 2 start after it, none runs across) and the K of AAAKCCR is
    // missed (1, 1 and 1). B gives five peptides of 3 to 7 residues (the identified peptides' range
    // after the filter: GGK to AAAKCCR); DEK is the one high peptide, DEKGHR the one low one.
    CFixture fixture;
    const CRunResult result = RunOrvan({"parameters.txt"}, fixture.m_dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStdout << result.m_strStderr;
    const nlohmann::json summary = nlohmann::json::parse(ReadFile(fixture.Out("RunSummary.json")));
    const nlohmann::json expected = {{"peptideTable", "ident/Peptides.txt"},
                                     {"groupUniquePeptides", 7},
                                     {"proteinGroups", 4},
                                     {"proteinsWithSequence", 4},
                                     {"proteinsKept", 2},
                                     {"missedSites", 1},
                                     {"cleavageSites", 1},
                                     {"digestedPeptides", 5},
                                     {"highDetectabilityPeptides", 1},
                                     {"lowDetectabilityPeptides", 1},
                                     {"digestedPeptideLengths", {{"min", 3}, {"max", 7}}}};
    EXPECT_EQ(summary.at("stageCounts"), expected) << summary.dump(2);
    // The new key comes last: the keys before it keep their bytes and their order.
    const auto ordered = nlohmann::ordered_json::parse(ReadFile(fixture.Out("RunSummary.json")));
    EXPECT_EQ(std::prev(ordered.end()).key(), "stageCounts");
    EXPECT_EQ(ordered.begin().key(), "status");
}

TEST(DetectabilityEndToEnd, EveryFileOfAFullRunIsCheckedAfterWriting)
{
    // Each output of the cleavage and detectability phases in turn meets a disk that is full from
    // its first write on: the run must end with the write error and status 255, never with status
    // 0, and the file must not stay behind, neither under its final name nor its temporary one.
    for (const std::string strName :
         {"AllLikelyCleavageSites.txt", "mcsites.txt", "NMcSitesMidK.txt", "CCleavagePredictorTrainXY.txt",
          "CleavageTestSet.txt", "AllPepCleavageProsUsedInDetectModel.txt", "Randoms.txt", "HighDetectedPeptides0.txt",
          "LowDetectedPeptides0.txt", "PeptidesInTrainSet.txt", "PeptidesInTrainSet_PeptideSieve.txt",
          "DetectabilityTrainData.txt", "DetectTestForAllPeptides.txt"}) {
        CFixture fixture;
        const CRunResult result = RunOrvanWithFault(
            {"parameters.txt"}, fixture.m_dir.Str(),
            {"ORVAN_FAULT_FILE=/out/" + strName + ".part", "ORVAN_FAULT_WRITE_AT=1", "ORVAN_FAULT_STICKY=1"});
        EXPECT_EQ(result.m_iStatus, 255) << strName << "\n" << result.m_strStdout;
        EXPECT_NE(result.m_strStdout.find("Error:\tCannot write out/" + strName + "\n"), std::string::npos)
            << strName << "\n"
            << result.m_strStdout;
        EXPECT_FALSE(fs::exists(fixture.Out(strName))) << strName;
        EXPECT_FALSE(fs::exists(fixture.Out(strName + ".part"))) << strName;
    }
}
