// Cross-fitted cleavage models over several runs: the model that serves run B must never learn a site
// of a protein that run B digests, even when run A's cleavage half holds that protein. The proteins of
// the training lines come from the site lists each run writes beside its training file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>

#include "cleavage/predictor/CleavageTrainSet.h"
#include "cleavage/predictor/ProteinExclusion.h"
#include "settings/IdentifierRule.h"
#include "tests/EndToEnd.h"
#include "tests/TestSupport.h"
#include "tests/ExclusionRuns.h"

using namespace testsupport;
using namespace exclusionruns;
namespace fs = std::filesystem;

namespace {

} // namespace

TEST(CleavageExclusionTool, TrainsRunBModelWithoutTheProteinsRunBDigests)
{
    CTempDir dir;
    const std::string strA = WriteRun(dir, "A", kCutA, kMissedA);
    const std::string strB = WriteRun(dir, "B", kCutB, kMissedB);
    const std::string strDigested = WriteDigestedB(dir);
    const CRunResult result = RunCommand(
        ToolPath("TrainCleavageModel"),
        {strA, strB, "--exclude-proteins", strDigested, "--folds", "2", "--output", dir.File("B.mat")}, dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStderr;
    // By hand as above: 11 sites, 6 cut and 5 missed; without the exclusion 15, 8 and 7.
    EXPECT_EQ(result.m_strStdout.rfind("Read 11 training sites from " + strA + " and " + strB +
                                           "\nCleavage sites (label 1): 6\nLikely missed sites (label 0): 5\n",
                                       0),
              0u)
        << result.m_strStdout;
    EXPECT_NE(
        result.m_strStderr.find(strA + ": left out 4 of 9 sites, those of 1 of the 2 proteins listed in " + strDigested),
        std::string::npos)
        << result.m_strStderr;
    EXPECT_NE(
        result.m_strStderr.find(strB + ": left out 0 of 6 sites, those of 0 of the 2 proteins listed in " + strDigested),
        std::string::npos)
        << result.m_strStderr;
    EXPECT_TRUE(fs::is_regular_file(dir.File("B.mat")));
}

// Each fault names the file and, where there is one, the line; nothing is trained or written.
TEST(CleavageExclusionTool, RefusesListsThatDoNotFitTheTrainingFile)
{
    struct CCase {
        const char* m_pName;
        std::function<void(const CTempDir&)> m_fnBreak; // spoils the fixture
        std::vector<std::string> m_vExtraArgs;
        int m_iStatus;
        std::string m_strMessage; // relative to the fixture directory where it names a file
    };
    const auto fnReplaceLastLine = [](const std::string& strPath, const std::string& strLine) {
        std::string strText = ReadFile(strPath);
        strText.erase(strText.rfind('\n', strText.size() - 2) + 1);
        WriteFile(strPath, strText + strLine);
    };
    const std::vector<CCase> vCases = {
        {"no exclusion list",
         [](const CTempDir& d) { fs::remove(d.File("B/IdentifiedProteins.fasta")); },
         {},
         1,
         "--exclude-proteins: cannot open @B/IdentifiedProteins.fasta"},
        {"no site list beside a training file",
         [](const CTempDir& d) { fs::remove(d.File("A/mcsites.txt")); },
         {},
         1,
         "cannot open @A/mcsites.txt: the proteins of the sites of @A/CCleavagePredictorTrainXY.txt"},
        // mcsites.txt of A without its last site: 8 listed against 9 training lines.
        {"a site fewer",
         [&](const CTempDir& d) {
             std::string strText = ReadFile(d.File("A/mcsites.txt"));
             strText.erase(strText.rfind('\n', strText.size() - 2) + 1);
             WriteFile(d.File("A/mcsites.txt"), strText);
         },
         {},
         1,
         "@A/nmcsites.txt and @A/mcsites.txt list 8 sites, @A/CCleavagePredictorTrainXY.txt holds 9"},
        {"a site more",
         [](const CTempDir& d) {
             WriteFile(d.File("A/mcsites.txt"), ReadFile(d.File("A/mcsites.txt")) + "QQQQKPQQQ\tA1\t2\t0\t0\t0\n");
         },
         {},
         1,
         "@A/mcsites.txt line 6: the site lists hold more sites than the 9 of @A/CCleavagePredictorTrainXY.txt"},
        // The last missed site of A replaced: line 5 of mcsites.txt (after the header) is site 9.
        {"another run's site",
         [&](const CTempDir& d) { fnReplaceLastLine(d.File("A/mcsites.txt"), "QQQQKPQQQ\tPB\t2\t0\t0\t0\n"); },
         {},
         1,
         "@A/mcsites.txt line 5: the site QQQQKPQQQ is not site 9 of @A/CCleavagePredictorTrainXY.txt"},
        {"a line of five fields",
         [&](const CTempDir& d) { fnReplaceLastLine(d.File("A/nmcsites.txt"), "MMMMRDMMM\tPB\t0\t2\t2\n"); },
         {},
         1,
         "@A/nmcsites.txt line 6 has 5 fields, not 6"},
        {"a rule that misses the headers",
         [](const CTempDir&) {},
         {"--rule", R"(>sp\|(\w+)\|)"},
         1,
         "--exclude-proteins: @B/IdentifiedProteins.fasta line 1: the identifier rule \">sp\\|(\\w+)\\|\" does not "
         "match this header"},
        {"a rule without a group",
         [](const CTempDir&) {},
         {"--rule", ">\\S+"},
         2,
         "--rule >\\S+: give a regular expression whose group 1 is the protein identifier"},
        {"peptide tables, whose sites name no protein",
         [](const CTempDir&) {},
         {"--from-peptides", "peptides.txt"},
         2,
         "--exclude-proteins leaves out sites by their protein"},
    };
    for (const CCase& c : vCases) {
        CTempDir dir;
        const std::string strA = WriteRun(dir, "A", kCutA, kMissedA);
        const std::string strB = WriteRun(dir, "B", kCutB, kMissedB);
        WriteDigestedB(dir);
        c.m_fnBreak(dir);
        std::vector<std::string> vArgs = {
            strA, strB, "--exclude-proteins", dir.File("B/IdentifiedProteins.fasta"), "--output", dir.File("B.mat")};
        vArgs.insert(vArgs.end(), c.m_vExtraArgs.begin(), c.m_vExtraArgs.end());
        const CRunResult result = RunCommand(ToolPath("TrainCleavageModel"), vArgs, dir.Str());
        std::string strMessage = c.m_strMessage;
        for (size_t i = strMessage.find('@'); i != std::string::npos; i = strMessage.find('@', i)) {
            strMessage.replace(i, 1, dir.Str() + "/");
        }
        EXPECT_EQ(result.m_iStatus, c.m_iStatus) << c.m_pName << "\n" << result.m_strStderr;
        EXPECT_NE(result.m_strStderr.find(strMessage), std::string::npos)
            << c.m_pName << "\nwanted: " << strMessage << "\ngot: " << result.m_strStderr;
        EXPECT_FALSE(fs::exists(dir.File("B.mat"))) << c.m_pName;
    }
}
