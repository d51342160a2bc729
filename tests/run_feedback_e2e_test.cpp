// What a run tells its user beside its console text: parameter-file warnings, refusals, the next
// step and the run summary, checked on the small hand-worked run.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "results/CleavageModelFile.h"
#include "tests/EndToEnd.h"
#include "tests/RunFixture.h"

using namespace testsupport;

namespace {

std::string Sha256Of(const std::string& strPath)
{
    // An independent look at the file: coreutils' sha256sum.
    std::string strDigest;
    if (FILE* pPipe = popen(("sha256sum '" + strPath + "'").c_str(), "r")) {
        char acBuffer[128] = {};
        if (std::fgets(acBuffer, sizeof acBuffer, pPipe) != nullptr) {
            strDigest = std::string(acBuffer).substr(0, 64);
        }
        pclose(pPipe);
    }
    return strDigest;
}

bool Contains(const std::string& strText, const std::string& strPart)
{
    return strText.find(strPart) != std::string::npos;
}

} // namespace

TEST(RunFeedback, ParameterWarningsGoToStandardErrorAndLeaveTheConsoleAlone)
{
    CFixture plain;
    const CRunResult base = RunOrvan({plain.Parameters()}, plain.m_dir.Str());
    ASSERT_EQ(base.m_iStatus, 255) << base.m_strStdout;

    const struct {
        const char* pName;
        std::string strExtra;
        std::string strStderr; // "" when no warning is expected
    } aCases[] = {
        {"typo in an optional key", "SCThresholdDetectTrain=\"3\"\n",
         "Warning:\tparameters.txt line 1: unknown key \"SCThresholdDetectTrain\" is ignored; did you mean "
         "SCThresholdDetecTrain?\n"},
        // The fixture's own MinLeft follows on line 9 (after the extra line and seven other keys).
        {"key given twice", "MinLeft=\"1\"\n",
         "Warning:\tparameters.txt line 9: MinLeft is given again; the value of line 1 is used.\n"},
        {"byte-order mark", "\xEF\xBB\xBF", ""},
    };
    for (const auto& c : aCases) {
        CFixture fixture;
        const CRunResult result = RunOrvan({fixture.Parameters(c.strExtra)}, fixture.m_dir.Str());
        EXPECT_EQ(result.m_iStatus, 255) << c.pName;
        EXPECT_EQ(result.m_strStdout, base.m_strStdout) << c.pName;
        EXPECT_EQ(ReadFile(fixture.m_dir.File("out/Log.txt")), ReadFile(plain.m_dir.File("out/Log.txt"))) << c.pName;
        if (c.strStderr.empty()) {
            EXPECT_FALSE(Contains(result.m_strStderr, "parameters.txt line")) << c.pName << "\n" << result.m_strStderr;
        } else {
            EXPECT_TRUE(Contains(result.m_strStderr, c.strStderr)) << c.pName << "\n" << result.m_strStderr;
        }
    }
}

TEST(RunFeedback, RefusalsAndStopsSayWhy)
{
    const struct {
        const char* pName;
        std::string strExtra;
        std::string strDropKey;
        int iStatus;
        std::string strStdoutEnd;
        std::string strStderr;
    } aCases[] = {
        {"MinLeft 0", "MinLeft=\"0\"\n", "MinLeft", 1,
         "Error:\tThe parameter MinLeft must be at least 1: a clear cleavage site is one that identified peptides end "
         "at and start after.\n",
         "Run failed (status 1)"},
        {"a comment line stops the reading", "# thresholds\n", "", 2,
         "Cannot read the result directory path from the parameter file.\n",
         "Warning:\tparameters.txt line 1: no value in double quotes, so the reading of the parameter file stops "
         "here; keys on later lines are not read.\n"},
        // The filter keeps P1 alone (upper halves of spectral count and coverage), and a single kept
        // protein goes to the digested half: the cleavage-training half is empty, no class of sites gets
        // a member, and the warnings name the settings that decide them.
        {"no site of either class", "", "", 255, "Have constructed the training set for cleavage model.\n",
         "Warning:\tNo clear cleavage site: no K or R of the training proteins has at least MinLeft = 1 spectra of "
         "peptides ending at it"},
        {"no site of either class (missed)", "", "", 255, "Have constructed the training set for cleavage model.\n",
         "Warning:\tNo clear missed site: no K or R of the training proteins has at least MinMiss = 1 spectra"},
        {"first pass: the next step", "", "", 255, "Have constructed the training set for cleavage model.\n",
         "Next: the cleavage training set is ready. Train the cleavage model, then run again:\n"
         "  TrainCleavageModel out/CCleavagePredictorTrainXY.txt\n"
         "  ConstructOrvanSeparateTrainSet parameters.txt\n"},
    };
    for (const auto& c : aCases) {
        CFixture fixture;
        const CRunResult result = RunOrvan({fixture.Parameters(c.strExtra, c.strDropKey)}, fixture.m_dir.Str());
        EXPECT_EQ(result.m_iStatus, c.iStatus) << c.pName;
        EXPECT_TRUE(result.m_strStdout.size() >= c.strStdoutEnd.size() &&
                    result.m_strStdout.compare(result.m_strStdout.size() - c.strStdoutEnd.size(), std::string::npos,
                                               c.strStdoutEnd) == 0)
            << c.pName << "\n"
            << result.m_strStdout;
        EXPECT_TRUE(Contains(result.m_strStderr, c.strStderr)) << c.pName << "\n" << result.m_strStderr;
    }
}

TEST(RunFeedback, TheSummaryDescribesTheRunThatWroteIt)
{
    CFixture fixture;
    const CRunResult result = RunOrvan({fixture.Parameters()}, fixture.m_dir.Str());
    ASSERT_EQ(result.m_iStatus, 255);
    const nlohmann::json summary = nlohmann::json::parse(ReadFile(fixture.m_dir.File("out/RunSummary.json")));
    EXPECT_EQ(summary.at("status"), "cleavage training set only");
    EXPECT_EQ(summary.at("exitStatus"), 255);
    // Settings as used: the file's values, the defaults of the keys it lacks.
    EXPECT_EQ(summary.at("settings").at("MinLeft"), "1");
    EXPECT_EQ(summary.at("settings").at("SCThresholdDetecTrain"), "2 (default)");
    EXPECT_EQ(summary.at("settings").at("RandomSeed"), "0 (default)");
    // The FASTA database: its size and digest as the file has them.
    bool bFastaSeen = false;
    for (const auto& input : summary.at("inputs")) {
        if (input.at("path") == "db.fasta") {
            bFastaSeen = true;
            EXPECT_EQ(input.at("bytes"), std::string(kFasta).size());
            EXPECT_EQ(input.at("sha256"), Sha256Of(fixture.m_dir.File("db.fasta")));
        }
    }
    EXPECT_TRUE(bFastaSeen);
    // Every output file with its size and lines, as they stand in the result directory.
    size_t iOutputs = 0;
    for (const auto& output : summary.at("outputs")) {
        const std::string strText = ReadFile(fixture.m_dir.File("out/" + output.at("file").get<std::string>()));
        EXPECT_EQ(output.at("bytes"), strText.size()) << output.at("file");
        EXPECT_EQ(output.at("lines"), static_cast<size_t>(std::count(strText.begin(), strText.end(), '\n')))
            << output.at("file");
        ++iOutputs;
    }
    EXPECT_GE(iOutputs, 16u) << "the first pass writes 16 files and its log";
    // Five protein groups, P5 without a sequence in db.fasta.
    EXPECT_EQ(summary.at("counts").at("proteinsWithSequence"), 4);
    // The filter keeps P1 alone (RemainIdentProteins.txt), which goes to the digested half.
    EXPECT_EQ(summary.at("counts").at("proteinsKept"), 1);
    EXPECT_EQ(summary.at("counts").at("proteinsForCleavageTraining"), 0);
    EXPECT_EQ(summary.at("cleavageModel"), nullptr) << "no model in a first pass";
    EXPECT_GE(summary.at("wallSeconds").get<double>(), 0.0);
    EXPECT_GT(summary.at("peakMemoryKB").get<long>(), 0);
}

// A full run whose detectability sets hold no row completes as before, and standard error's last
// lines say so, since the trainer can do nothing with it; a run with rows gets no such line.
TEST(RunFeedback, ACompletedRunWithoutDetectabilityRowsSaysSoAtTheEnd)
{
    const struct {
        const char* pName;
        bool bHeaderOnly; // the peptide table without a row: no protein is kept, no peptide digested
    } aCases[] = {{"no peptide row", true}, {"the fixture's rows", false}};
    for (const auto& c : aCases) {
        CFixture fixture;
        if (c.bHeaderOnly) {
            const std::string strPeptides = kPeptides;
            WriteFile(fixture.m_dir.File("ident/peptides.txt"), strPeptides.substr(0, strPeptides.find('\n') + 1));
        }
        std::filesystem::copy_file(SourcePath("data/aaindex.ini"), fixture.m_dir.File("aaindex.ini"));
        WriteCleavageModel(fixture.m_dir.File("out/CleavageModel.mat"), CCleavageModel());
        const CRunResult result = RunOrvan({fixture.Parameters()}, fixture.m_dir.Str());
        ASSERT_EQ(result.m_iStatus, 0) << c.pName << "\n" << result.m_strStderr;
        const std::string strTrain = fixture.m_dir.File("out/DetectabilityTrainData.txt");
        const std::string strNote = "Warning:\tThe run completed, but out/DetectabilityTrainData.txt holds no row: no "
                                    "detectability model can be trained on it; see the warnings above.\n";
        EXPECT_EQ(ReadFile(strTrain).empty(), c.bHeaderOnly) << c.pName;
        EXPECT_EQ(Contains(result.m_strStderr, strNote), c.bHeaderOnly) << c.pName << "\n" << result.m_strStderr;
        // Standard output and the log keep the run's own lines.
        EXPECT_FALSE(Contains(result.m_strStdout, "holds no row")) << c.pName;
        EXPECT_FALSE(Contains(ReadFile(fixture.m_dir.File("out/Log.txt")), "holds no row")) << c.pName;
    }
}
