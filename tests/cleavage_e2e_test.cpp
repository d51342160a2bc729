// End-to-end runs of the cleavage phase: without a trained model the run ends after the cleavage
// training set; with a model file in the result directory it goes on to the digestion and the
// cleavage test set. Every count and line below is worked out by hand from the fixture.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/FourProteinRun.h"
#include "tests/EndToEnd.h"
#include "tests/TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Four proteins. A (spectral count 5, coverage 1) and B (3, 3/7) are the upper halves by count and by
// coverage; C (1, 0.2) and D (2, 1/7) are removed. The kept list is in coverage order, A then B, and
// the seed-0 split selects A for training (first draw 2357136044, even); B is digested.

struct CFixture {
    CTempDir m_dir;
    CFixture() { WriteFourProteinRun(m_dir, "1", "1"); }
    std::string Out(const std::string& strName) const { return m_dir.File("out/" + strName); }
};

// A line of the training or test file with ones at the given value indexes.
std::string Line(const std::vector<int>& vOnes)
{
    std::string strLine;
    for (int j = 0; j < 168; ++j) {
        strLine += std::find(vOnes.begin(), vOnes.end(), j) != vOnes.end() ? "1\t" : "0\t";
    }
    return strLine;
}

const char* kSiteHeader = "m_cNineMer\tm_strProteinName\tm_iMCSiteNum\tm_iLPeptideNum\tm_iRPeptideNum\tIfCleavageSite\n";

// The log of the cleavage phase up to the end of the training set. In A, GGK ends at the K at 2 and
// AAAK and AAAKCCR start after it: a cleavage site. AAAKCCR runs across the K at 6, where AAAK ends
// and CCR starts once each: a likely missed site under MaxLeft = MaxRight = 1.
const std::string kTrainingLog = "Set parameters for cleavage predictor model\n"
                                 "Locate identified peptides in their protein sequence\n"
                                 "Saved 5 cleavage sites into out/AllLikelyCleavageSites.txt\n"
                                 "DistinguishCleaSites\n"
                                 "Get 1 likely missing cut cleavage sites\n"
                                 "Save cleavage site into out/mcsites.txt\n"
                                 "Save cleavage site into out/McSitesMidR.txt\n"
                                 "Save cleavage site into out/McSitesMidK.txt\n"
                                 "Get 1 cleavage sites\n"
                                 "Save cleavage site into out/nmcsites.txt\n"
                                 "Save cleavage site into out/NMcSitesMidR.txt\n"
                                 "Save cleavage site into out/NMcSitesMidK.txt\n"
                                 "Train data for cleavage prediction model is ready\n"
                                 "Saved the training set of cleavage model into out/CCleavagePredictorTrainXY.txt\n";

void ExpectTrainingSet(const CFixture& fixture)
{
    EXPECT_EQ(ReadFile(fixture.Out("AllLikelyCleavageSites.txt")),
              "Protein name\tPosition\tleft_observations\tright_observations\tmissing cut number\n"
              "A\t2\t2\t2\t0\nA\t6\t1\t1\t1\nA\t9\t2\t0\t0\nB\t3\t3\t0\t0\nB\t6\t0\t0\t0\n");
    const std::string strCleavage = "ZZGGKAAAK\tA\t0\t2\t2\t1\n";
    const std::string strMissed = "KAAAKCCRZ\tA\t1\t1\t1\t0\n";
    EXPECT_EQ(ReadFile(fixture.Out("nmcsites.txt")), kSiteHeader + strCleavage);
    EXPECT_EQ(ReadFile(fixture.Out("NMcSitesMidK.txt")), kSiteHeader + strCleavage);
    EXPECT_EQ(ReadFile(fixture.Out("NMcSitesMidR.txt")), kSiteHeader);
    EXPECT_EQ(ReadFile(fixture.Out("mcsites.txt")), kSiteHeader + strMissed);
    EXPECT_EQ(ReadFile(fixture.Out("McSitesMidK.txt")), kSiteHeader + strMissed);
    EXPECT_EQ(ReadFile(fixture.Out("McSitesMidR.txt")), kSiteHeader);
    // ZZGGKAAAK: Z Z G G | A A A K; KAAAKCCRZ: K A A A | C C R Z.
    EXPECT_EQ(ReadFile(fixture.Out("CCleavagePredictorTrainXY.txt")),
              Line({20, 41, 49, 70, 84, 105, 126, 149}) + "1\n" + Line({2, 21, 42, 63, 88, 109, 135, 167}) + "0\n");
}

std::string LogFrom(const std::string& strLog, const std::string& strStart)
{
    const size_t iStart = strLog.find(strStart);
    return iStart == std::string::npos ? "" : strLog.substr(iStart);
}

} // namespace

TEST(CleavageEndToEnd, WithoutAModelTheRunEndsAfterTheTrainingSet)
{
    CFixture fixture;
    const CRunResult result = RunOrvan({"parameters.txt"}, fixture.m_dir.Str());
    EXPECT_EQ(result.m_iStatus, 255) << result.m_strStdout << result.m_strStderr;
    ExpectTrainingSet(fixture);
    const std::string strLog = ReadFile(fixture.Out("Log.txt"));
    EXPECT_EQ(LogFrom(strLog, "Set parameters for cleavage predictor model"),
              kTrainingLog + "Have constructed the training set for cleavage model.\n");
    EXPECT_NE(result.m_strStdout.find("Have constructed the training set for cleavage model.\n"), std::string::npos);
    for (const char* pName : {"CleavageTestSet.txt", "AllPepCleavageProsUsedInDetectModel.txt"}) {
        EXPECT_FALSE(fs::exists(fixture.Out(pName))) << pName;
    }
    EXPECT_FALSE(fs::exists(fixture.m_dir.File("CleavageModel.mat")));
}

TEST(CleavageEndToEnd, WithAModelTheDigestedPeptidesGiveTheTestSet)
{
    CFixture fixture;
    WriteFile(fixture.Out("CleavageModel.mat"), "model");
    const CRunResult result = RunOrvan({"parameters.txt"}, fixture.m_dir.Str());
    ASSERT_TRUE(fs::exists(fixture.m_dir.File("CleavageModel.mat"))) << result.m_strStdout;
    ExpectTrainingSet(fixture);
    // B = MDEKGHR, lengths 3 to 7: MDEK, GHR, MDEKGHR, then without the methionine DEK and DEKGHR.
    // Samples: MDEK left and right; GHR left (it ends the protein); MDEKGHR left and its K; DEK left
    // and right; DEKGHR left and its K: 9 in all.
    const std::string strLeftOfM = Line({20, 41, 62, 83, 95, 108, 132, 149}); // ZZZZZMDEK
    const std::string strAtK = Line({20, 32, 45, 69, 91, 124, 135, 167});     // ZMDEKGHRZ
    const std::string strAfterM = Line({20, 41, 62, 83, 87, 111, 128, 154});  // ZZZZMDEKG
    EXPECT_EQ(ReadFile(fixture.Out("CleavageTestSet.txt")),
              strLeftOfM + "\n" + strAtK + "\n" +     // MDEK
                  strAtK + "\n" +                     // GHR
                  strLeftOfM + "\n" + strAtK + "\n" + // MDEKGHR
                  strAfterM + "\n" + strAtK + "\n" +  // DEK
                  strAfterM + "\n" + strAtK + "\n");  // DEKGHR
    const std::string strLog = ReadFile(fixture.Out("Log.txt"));
    const std::string strTestLog = "The minimum length of identified peptides is 3\n"
                                   "The maximum length of identified peptides is 7\n"
                                   "Construct test set by in silico digestion\n"
                                   "Get 5 digested peptides\n"
                                   "Begin to save cleavage site properties into out/CleavageTestSet.txt\n"
                                   "Save 9 cleavage site properties into out/CleavageTestSet.txt\n";
    EXPECT_EQ(
        LogFrom(strLog, "Set parameters for cleavage predictor model").substr(0, kTrainingLog.size() + strTestLog.size()),
        kTrainingLog + strTestLog);
    EXPECT_EQ(strLog.find("Have constructed the training set"), std::string::npos);
}
