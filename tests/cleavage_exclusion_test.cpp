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
#include "tests/TestSupport.h"
#include "tests/ExclusionRuns.h"

using namespace testsupport;
using namespace exclusionruns;
namespace fs = std::filesystem;

namespace {

CIdentifierRule FirstWordRule()
{
    CIdentifierRule rule;
    EXPECT_TRUE(rule.Compile(R"(>(\S+))"));
    return rule;
}

CCleavageTrainSet ReadTrain(const std::string& strPath)
{
    std::istringstream iss(ReadFile(strPath));
    CCleavageTrainSet set;
    EXPECT_NO_THROW(set = ReadCleavageTrainSet(iss, strPath));
    return set;
}

std::vector<std::vector<unsigned char>> SiteValues(const CCleavageTrainSet& set)
{
    std::vector<std::vector<unsigned char>> v;
    for (size_t k = 0; k < set.SiteNum(); ++k) {
        v.emplace_back(set.m_vOnes.begin() + static_cast<std::ptrdiff_t>(set.m_vRowStart[k]),
                       set.m_vOnes.begin() + static_cast<std::ptrdiff_t>(set.m_vRowStart[k + 1]));
    }
    return v;
}

} // namespace

TEST(CleavageExclusion, ReadsIdentifiersOrFastaHeadersThroughTheRule)
{
    CTempDir dir;
    fs::create_directories(dir.File("B"));
    CProteinExclusion exclusion;
    ASSERT_NO_THROW(exclusion = ReadProteinExclusion(WriteDigestedB(dir), FirstWordRule()));
    // Two headers: the sequence lines ("MKDAAKPLLR", "GGK", "MSTRPK") are no identifiers.
    EXPECT_EQ(exclusion.m_setProteins, (std::unordered_set<std::string>{"PB", "PC"}));

    WriteFile(dir.File("list.txt"), "PB\n\nsp|P12345|X\n");
    ASSERT_NO_THROW(exclusion = ReadProteinExclusion(dir.File("list.txt"), FirstWordRule()));
    EXPECT_EQ(exclusion.m_setProteins, (std::unordered_set<std::string>{"PB", "sp|P12345|X"}));

    // The accession between the bars, as a run with that IdentifierParsingRule reads it.
    WriteFile(dir.File("uniprot.fasta"), ">sp|P12345|NAME_YEAST text\nMK\n");
    CIdentifierRule bars;
    ASSERT_TRUE(bars.Compile(R"(>sp\|(\w+)\|)"));
    ASSERT_NO_THROW(exclusion = ReadProteinExclusion(dir.File("uniprot.fasta"), bars));
    EXPECT_EQ(exclusion.m_setProteins, (std::unordered_set<std::string>{"P12345"}));
}

// The fault this guards against: pooling A and B for run B's model without the exclusion keeps PB's
// four sites of run A (two cut, two missed), whose labels come from the search that B's detectability
// rows are labelled by.
TEST(CleavageExclusion, RunBModelHoldsNoSiteOfAProteinRunBDigests)
{
    CTempDir dir;
    const std::string strA = WriteRun(dir, "A", kCutA, kMissedA);
    const std::string strB = WriteRun(dir, "B", kCutB, kMissedB);
    CProteinExclusion exclusion;
    ASSERT_NO_THROW(exclusion = ReadProteinExclusion(WriteDigestedB(dir), FirstWordRule()));

    std::vector<std::string> vProteins;
    CCleavageTrainSet setA = ReadTrain(strA);
    ASSERT_NO_THROW(vProteins = ReadSiteProteins(strA, setA));
    EXPECT_EQ(vProteins, (std::vector<std::string>{"A1", "PB", "A1", "A1", "PB", "A1", "PB", "A1", "PB"}));

    CCleavageTrainSet pooled;
    for (const std::string& strPath : {strA, strB}) {
        CCleavageTrainSet set = ReadTrain(strPath);
        ASSERT_NO_THROW(ExcludeProteinSites(strPath, exclusion, set));
        AppendCleavageTrainSet(pooled, set, strPath);
    }
    // By hand: A keeps its five A1 sites (three cut, two missed), B all six of B1.
    EXPECT_EQ(pooled.SiteNum(), 11u);
    EXPECT_EQ(pooled.m_iPositiveNum, 6u);
    EXPECT_EQ(pooled.m_iNegativeNum, 5u);
    const auto vValues = SiteValues(pooled);
    std::vector<CListedSite> vSitesA(std::begin(kCutA), std::end(kCutA));
    vSitesA.insert(vSitesA.end(), std::begin(kMissedA), std::end(kMissedA));
    for (const CListedSite& site : vSitesA) {
        const bool bFound = std::find(vValues.begin(), vValues.end(), NineMerOnes(site.m_pNineMer)) != vValues.end();
        EXPECT_EQ(bFound, std::string(site.m_pProtein) != "PB") << site.m_pNineMer;
    }
    // A's labels stay with their sites: cut A1 sites, then the missed ones, in file order.
    EXPECT_EQ(std::vector<unsigned char>(pooled.m_vLabels.begin(), pooled.m_vLabels.begin() + 5),
              (std::vector<unsigned char>{1, 1, 1, 0, 0}));
    EXPECT_EQ(vValues[1], NineMerOnes("GGGGRDGGG"));
}
