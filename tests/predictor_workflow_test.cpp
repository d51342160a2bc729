// The user's workflow end to end: a first run stops after the cleavage training set, the trainer
// turns that set into CleavageModel.mat in the result directory, and a second run goes on through
// the cleavage prediction to the detectability sets. A hand-made model then gives probabilities
// worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "results/CleavageModelFile.h"
#include "common/Text.h"
#include "tests/FourProteinRun.h"
#include "tests/EndToEnd.h"
#include "tests/TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Four proteins; A and B survive the filter, the seed-0 split takes A for training, B = MDEKGHR is
// digested (lengths 3 to 7): MDEK, GHR, MDEKGHR, DEK, DEKGHR, of which DEK was identified. In A the
// K at 2 is a clear cleavage site and the K at 6 a likely missed site: a training set of two sites.
struct CFixture {
    CTempDir m_dir;
    CFixture()
    {
        WriteFourProteinRun(m_dir, "1", "1");
        fs::copy_file(SourcePath("data/aaindex.ini"), m_dir.File("aaindex.ini"));
    }
    std::string Out(const std::string& strName) const { return m_dir.File("out/" + strName); }
};

const char* kProsHeader = "Peptide Sequence\tProtein Id\tIfIdentified\tCleavage Probability\tL_NineMer\t"
                          "L_NineMer_Pro\tR_NineMer\tR_NineMer_Pro\tM_NineMers\tM_NineMer_Pros\tMissing Cut Number\n";

} // namespace

TEST(CleavageWorkflow, FirstRunTrainerSecondRun)
{
    CFixture fixture;
    CRunResult result = RunOrvan({"parameters.txt"}, fixture.m_dir.Str());
    ASSERT_EQ(result.m_iStatus, 255) << result.m_strStdout << result.m_strStderr;
    ASSERT_TRUE(fs::exists(fixture.Out("CCleavagePredictorTrainXY.txt")));
    EXPECT_FALSE(fs::exists(fixture.Out("AllPepCleavageProsUsedInDetectModel.txt")));

    result = RunCommand(ToolPath("TrainCleavageModel"), {"out/CCleavagePredictorTrainXY.txt"}, fixture.m_dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStdout << result.m_strStderr;
    EXPECT_NE(result.m_strStdout.find("Cleavage sites (label 1): 1\nLikely missed sites (label 0): 1\n"), std::string::npos)
        << result.m_strStdout;
    ASSERT_TRUE(fs::exists(fixture.Out("CleavageModel.mat")));

    result = RunOrvan({"parameters.txt"}, fixture.m_dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStdout << result.m_strStderr;
    EXPECT_NE(result.m_strStdout.find("The number of sampes is 9\n"), std::string::npos) << result.m_strStdout;
    EXPECT_TRUE(fs::exists(fixture.Out("DetectTestForAllPeptides.txt")));

    // Whatever the trained weights, every line keeps the product formula and the range [0, 1].
    std::istringstream iss(ReadFile(fixture.Out("AllPepCleavageProsUsedInDetectModel.txt")));
    std::string strLine;
    ASSERT_TRUE(ReadTextLine(iss, strLine));
    EXPECT_EQ(strLine + "\n", kProsHeader);
    int iLines = 0;
    while (ReadTextLine(iss, strLine)) {
        ++iLines;
        const std::vector<std::string> vFields = SplitString(strLine, '\t');
        ASSERT_EQ(vFields.size(), 11u) << strLine;
        double dExpected = std::stod(vFields[5]) * std::stod(vFields[7]);
        for (const std::string& strPro : SplitString(vFields[9], ';')) {
            if (!strPro.empty()) {
                dExpected *= 1.0 - std::stod(strPro);
            }
        }
        const double dProbability = std::stod(vFields[3]);
        EXPECT_GE(dProbability, 0.0) << strLine;
        EXPECT_LE(dProbability, 1.0) << strLine;
        EXPECT_NEAR(dProbability, dExpected, 1e-5) << strLine;
    }
    EXPECT_EQ(iLines, 5);
}

TEST(CleavageWorkflow, AHandMadeModelGivesHandWorkedProbabilities)
{
    CFixture fixture;
    // 0.9 for a site whose nine-mer starts with Z (padding before the protein), 0.5 otherwise.
    CCleavageModel model;
    model.m_vWeights[20] = std::log(9.0);
    ASSERT_NO_THROW(WriteCleavageModel(fixture.Out("CleavageModel.mat"), model));

    const CRunResult result = RunOrvan({"parameters.txt"}, fixture.m_dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStdout << result.m_strStderr;
    // GHR, MDEKGHR and DEKGHR end the protein: right probability 1, right nine-mer still shown.
    // MDEKGHR and DEKGHR miss the K at 3: times 1 - 0.9.
    EXPECT_EQ(ReadFile(fixture.Out("AllPepCleavageProsUsedInDetectModel.txt")),
              std::string(kProsHeader) + "MDEK\tB\t0\t0.81\tZZZZZMDEK\t0.9\tZMDEKGHRZ\t0.9\t\t\t0\n"
                                         "GHR\tB\t0\t0.9\tZMDEKGHRZ\t0.9\tEKGHRZZZZ\t1\t\t\t0\n"
                                         "MDEKGHR\tB\t0\t0.09\tZZZZZMDEK\t0.9\tEKGHRZZZZ\t1\tZMDEKGHRZ;\t0.9;\t1\n"
                                         "DEK\tB\t1\t0.81\tZZZZMDEKG\t0.9\tZMDEKGHRZ\t0.9\t\t\t0\n"
                                         "DEKGHR\tB\t0\t0.09\tZZZZMDEKG\t0.9\tEKGHRZZZZ\t1\tZMDEKGHRZ;\t0.9;\t1\n");
    const std::string strLog = ReadFile(fixture.Out("Log.txt"));
    EXPECT_NE(
        strLog.find("Save cleavage probability of all digested peptides into out/AllPepCleavageProsUsedInDetectModel.txt \n"
                    "The cleavage model use "),
        std::string::npos)
        << strLog;
}

TEST(CleavageWorkflow, ABrokenModelEndsTheSecondRun)
{
    CFixture fixture;
    WriteFile(fixture.Out("CleavageModel.mat"), "not a model\n");
    const CRunResult result = RunOrvan({"parameters.txt"}, fixture.m_dir.Str());
    EXPECT_EQ(result.m_iStatus, 255);
    const std::string strMessage =
        "Error:\tThe cleavage predictor failed: CleavageModel.mat is not a MAT-file of level 5 or later\n";
    EXPECT_EQ(result.m_strStdout.substr(result.m_strStdout.size() - std::min(result.m_strStdout.size(), strMessage.size())),
              strMessage);
    const std::string strLog = ReadFile(fixture.Out("Log.txt"));
    EXPECT_EQ(strLog.substr(strLog.size() - std::min(strLog.size(), strMessage.size())), strMessage);
    EXPECT_FALSE(fs::exists(fixture.Out("AllPepCleavageProsUsedInDetectModel.txt")));
    EXPECT_FALSE(fs::exists(fixture.Out("DetectTestForAllPeptides.txt")));
}
