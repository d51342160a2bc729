/*
 * Checks that the cleavage predictor takes its thresholds and paths from the run's parameters, and
 * that a missing or unusable parameter ends the run with status 1 and a message. Three tests start
 * from one complete set, remove or spoil a single entry, write it to a temporary file and pass it
 * through ReadRunSettings to SetParameters. The last test covers the lookup of a saved model,
 * which follows the working directory of the process.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "common/RunReporter.h"
#include "cleavage/CleavagePredictor.h"
#include "tests/TestSupport.h"

using namespace testsupport;

namespace {

// The identifier rule must stay first, since tests below remove or replace it by index 0. MinLeft
// and MinRight hold 1, the smallest value SetParameters accepts for them.
const std::vector<std::pair<std::string, std::string>> kCompleteParameters = {
    {"IdentifierParsingRule", ">(\\S+)"},
    {"MaxMiss", "0"},
    {"MinLeft", "1"},
    {"MinRight", "1"},
    {"MaxLeft", "0"},
    {"MaxRight", "0"},
    {"MinMiss", "1"},
};

std::string ParameterText(const std::vector<std::pair<std::string, std::string>>& vParameters)
{
    std::string strText;
    for (const auto& [strKey, strValue] : vParameters) {
        strText += strKey + "=\"" + strValue + "\"\n";
    }
    return strText;
}

// Runs in a directory for as long as it lives.
class CWorkingDirectory {
public:
    // The old directory is saved in the initialiser, before the body changes it. The setting
    // belongs to the whole process, so every relative path follows it.
    explicit CWorkingDirectory(const std::filesystem::path& path) : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    // Also runs when a failed assertion leaves the test early, so later tests do not start in the
    // temporary directory.
    ~CWorkingDirectory() { std::filesystem::current_path(m_old); }

private:
    std::filesystem::path m_old;
};

} // namespace

// Leading blanks and a plus sign are accepted, reading stops at the first character that is no
// digit (2x gives 2), and text without a number gives 0. Values beyond int are clamped: where long
// has 64 bits it holds 99999999999, and a bare cast to a 32-bit int would give 1215752191 instead
// of INT_MAX.
TEST(CleavageSetParameters, ThresholdsReadAsStrtolReadsThem)
{
    CConsoleLogReporter reporter;
    CTempDir dir;
    CCapture capture;
    WriteFile(dir.File("params.txt"), ParameterText({{"IdentifierParsingRule", ">(\\S+)"},
                                                     {"MaxMiss", "2x"},
                                                     {"MinLeft", "   7"},
                                                     {"MinRight", "+4"},
                                                     {"MaxLeft", "x"},
                                                     {"MaxRight", "99999999999"},
                                                     {"MinMiss", "-99999999999"}}));
    CBasicParameters basicParameters;
    basicParameters.m_strResultPath = "/data/out";
    basicParameters.m_strIdentResultDirectoryPath = "/data/ident";
    basicParameters.m_strProteinSequenceFilePath = "/data/db.fasta";
    basicParameters.m_strExperimentalDesignPath = "/data/ident/experimentalDesignTemplate.txt";
    basicParameters.m_iMinPeptideLength = 6;
    CCleavagePredictor predictor;
    predictor.SetParameters(basicParameters, ReadRunSettings(dir.File("params.txt")), reporter);
    EXPECT_EQ(predictor.m_thresholds.m_iMaxMiss, 2);
    EXPECT_EQ(predictor.m_thresholds.m_iMinLeft, 7);
    EXPECT_EQ(predictor.m_thresholds.m_iMinRight, 4);
    EXPECT_EQ(predictor.m_thresholds.m_iMaxLeft, 0);
    EXPECT_EQ(predictor.m_thresholds.m_iMaxRight, INT_MAX);
    EXPECT_EQ(predictor.m_thresholds.m_iMinMiss, INT_MIN);
    EXPECT_EQ(predictor.m_iFeatureNum, 168);
    EXPECT_EQ(predictor.m_strMcSitesPath, "/data/out/mcsites.txt");
    EXPECT_EQ(predictor.m_strNMcSitesPath, "/data/out/nmcsites.txt");
    EXPECT_EQ(predictor.m_strResultPath, "/data/out");
    EXPECT_EQ(capture.Console(), "Set parameters for cleavage predictor model\n");
    EXPECT_EQ(capture.Log(), "Set parameters for cleavage predictor model\n");
}

TEST(CleavageSetParameters, TheFirstMissingKeyEndsTheRunWithStatusOne)
{
    CConsoleLogReporter reporter;
    const std::string strHead = "Set parameters for cleavage predictor model\n";
    for (size_t iMissing = 0; iMissing < kCompleteParameters.size(); ++iMissing) {
        CTempDir dir;
        CCapture capture;
        auto vParameters = kCompleteParameters;
        const std::string strKey = vParameters[iMissing].first;
        vParameters.erase(vParameters.begin() + static_cast<std::ptrdiff_t>(iMissing));
        WriteFile(dir.File("params.txt"), ParameterText(vParameters));
        // Declared outside the lambda so that its thresholds can still be read after SetParameters
        // has ended the run.
        CCleavagePredictor predictor;
        EXPECT_EQ(
            StatusOf([&] { predictor.SetParameters(CBasicParameters(), ReadRunSettings(dir.File("params.txt")), reporter); }),
            1)
            << strKey;
        const std::string strMessage = iMissing == 0 ? "Parameter IdentifierParsingRule is not correct\n"
                                                     : "Error:\tThe format of parameter " + strKey + " is not correct.\n";
        EXPECT_EQ(capture.Console(), strHead + strMessage);
        EXPECT_EQ(capture.Log(), strHead + strMessage);
        // Thresholds are stored one by one as they are read, so a late fault leaves the earlier
        // ones set.
        if (strKey == "MinMiss") {
            // The five before it were read.
            EXPECT_EQ(predictor.m_thresholds.m_iMinLeft, 1);
            EXPECT_EQ(predictor.m_thresholds.m_iMinRight, 1);
        }
    }
}

TEST(CleavageSetParameters, AnInvalidIdentifierRuleEndsTheRun)
{
    CConsoleLogReporter reporter;
    CTempDir dir;
    CCapture capture;
    auto vParameters = kCompleteParameters;
    // The key is present, so the missing-key check passes and compiling fails: the group and the
    // bracket are never closed.
    vParameters[0].second = ">([";
    WriteFile(dir.File("params.txt"), ParameterText(vParameters));
    CCleavagePredictor predictor;
    EXPECT_EQ(
        StatusOf([&] { predictor.SetParameters(CBasicParameters(), ReadRunSettings(dir.File("params.txt")), reporter); }), 1);
    EXPECT_EQ(capture.Log(), "Set parameters for cleavage predictor model\n"
                             "Error:\tThe parameter IdentifierParsingRule is not a valid regular expression.\n");
}

// The bound applies to the number after reading, so x, which reads as 0, is refused like 0 and -2.
// MaxLeft and MinMiss have no such bound: the first test accepts them at 0 and INT_MIN.
TEST(CleavageSetParameters, MinLeftOrMinRightBelowOneIsRefused)
{
    CConsoleLogReporter reporter;
    // A site no peptide ends at (or starts after) is no clear cleavage site; such a value used to end
    // the run later with an internal "Can not find position" message.
    const struct {
        const char* pKey;
        const char* pValue;
    } aCases[] = {{"MinLeft", "0"}, {"MinRight", "0"}, {"MinLeft", "-2"}, {"MinRight", "x"}};
    for (const auto& c : aCases) {
        CTempDir dir;
        CCapture capture;
        auto vParameters = kCompleteParameters;
        for (auto& parameter : vParameters) {
            if (parameter.first == c.pKey) {
                parameter.second = c.pValue;
            }
        }
        WriteFile(dir.File("params.txt"), ParameterText(vParameters));
        CCleavagePredictor predictor;
        EXPECT_EQ(
            StatusOf([&] { predictor.SetParameters(CBasicParameters(), ReadRunSettings(dir.File("params.txt")), reporter); }),
            1)
            << c.pKey << "=" << c.pValue;
        EXPECT_EQ(capture.Log(), std::string("Set parameters for cleavage predictor model\n"
                                             "Error:\tThe parameter ") +
                                     c.pKey +
                                     " must be at least 1: a clear cleavage site is one that identified "
                                     "peptides end at and start after.\n");
    }
}

TEST(IfCleavageModelExists, LooksOnlyInTheWorkingDirectory)
{
    CTempDir work;
    CTempDir result;
    const CCleavagePredictor predictor;
    // Declared after the temporary directories and so destroyed before them: the process has left
    // work by then. The predictor already exists at this point, so it must resolve the file name
    // at each call.
    CWorkingDirectory inWork(work.Path());
    EXPECT_FALSE(predictor.IfCleavageModelExists());
    // A model in the result directory alone does not count.
    WriteFile(result.File("CleavageModel.mat"), "model");
    EXPECT_FALSE(predictor.IfCleavageModelExists());
    // A directory of that name cannot be read as a file.
    std::filesystem::create_directory(work.File("CleavageModel.mat"));
    EXPECT_FALSE(predictor.IfCleavageModelExists());
    // The directory has to go first, because a file cannot be written over it.
    std::filesystem::remove(work.File("CleavageModel.mat"));
    // An empty file is enough: the lookup does not judge the contents.
    WriteFile(work.File("CleavageModel.mat"), "");
    EXPECT_TRUE(predictor.IfCleavageModelExists());
}
