// The cleavage model on every observed K/R site of a table: which sites count as cut and which as
// missed, and the held-out measure that never trains on a site the held-out table observed.
#include <gtest/gtest.h>

#include <cmath>

#include "cleavage/predictor/AllObservedSites.h"

namespace {

// A site key of a table with 8 residues per side: 7 before the site, its own residue, 8 after.
std::string Key(const std::string& strBefore7, char cSite, const std::string& strAfter8)
{
    return strBefore7 + cSite + strAfter8;
}

CTableSiteCounts Counts(const std::vector<std::pair<std::string, CSiteObservations>>& vSites)
{
    CTableSiteCounts counts;
    counts.m_iWindowLength = 16;
    for (const auto& [strKey, seen] : vSites) {
        counts.m_mapSites[strKey] = seen;
    }
    return counts;
}

} // namespace

TEST(CleavageAllSites, CutOnceIsCutOnlySpannedIsMissed)
{
    // Sorted by their residues: AAA... (cut once, missed five times: cut), CCC... (only missed),
    // DDD... (cut from the right only), EEE... (never observed: left out).
    const CTableSiteCounts counts = Counts({{Key("EEEEEEE", 'K', "EEEEEEEE"), {0, 0, 0}},
                                            {Key("CCCCCCC", 'R', "CCCCCCCC"), {0, 0, 3}},
                                            {Key("AAAAAAA", 'K', "AAAAAAAA"), {1, 0, 5}},
                                            {Key("DDDDDDD", 'K', "DDDDDDDD"), {0, 2, 0}}});
    const CCleavageTrainSet sites = AllObservedSites(counts);
    EXPECT_EQ(sites.m_vLabels, (std::vector<unsigned char>{1, 0, 1}));
    EXPECT_EQ(sites.m_iPositiveNum, 2u);
    EXPECT_EQ(sites.m_iNegativeNum, 1u);
    // Encoded as the training sites are: the nine residues around the site.
    CCleavageTrainSet expected;
    expected.AddSite(1, NineMerOnes("AAAAKAAAA"));
    EXPECT_EQ(std::vector<unsigned char>(sites.m_vOnes.begin(), sites.m_vOnes.begin() + sites.m_vRowStart[1]),
              expected.m_vOnes);

    // Scores that put the cut sites first, then last.
    std::vector<double> vWeights(168, 0.0);
    const std::vector<unsigned char> vA = NineMerOnes("AAAAKAAAA");
    const std::vector<unsigned char> vD = NineMerOnes("DDDDKDDDD");
    for (unsigned char c : vA) {
        vWeights[c] = 1.0;
    }
    for (unsigned char c : vD) {
        vWeights[c] = 1.0;
    }
    EXPECT_DOUBLE_EQ(AllSitesAUC(sites, vWeights, 0.0), 1.0);
    for (double& d : vWeights) {
        d = -d;
    }
    EXPECT_DOUBLE_EQ(AllSitesAUC(sites, vWeights, 0.0), 0.0);
    EXPECT_TRUE(std::isnan(AllSitesAUC(AllObservedSites(Counts({{Key("AAAAAAA", 'K', "AAAAAAAA"), {1, 1, 0}}})),
                                       vWeights, 0.0)));
}

TEST(CleavageAllSites, TheHeldOutTablesSitesNeverTrain)
{
    // Source 0 (a run's file) holds two clear sites, one with the nine residues of a site the held-out
    // table (source 1) only observed as missed; source 1's own clear site is held out too.
    CCleavageTrainSet file;
    file.AddSite(1, NineMerOnes("GGGGKGGGG"));
    file.AddSite(0, NineMerOnes("CCCCRCCCC"));
    file.AddSite(0, NineMerOnes("MMMMKPMMM"));
    CCleavageTrainSet table;
    table.AddSite(1, NineMerOnes("AAAAKAAAA"));
    CCleavageTrainSet pooled;
    AppendCleavageTrainSet(pooled, file, "run");
    AppendCleavageTrainSet(pooled, table, "table");
    const CTableSiteCounts counts =
        Counts({{Key("AAAAAAA", 'K', "AAAAAAAA"), {2, 2, 0}}, {Key("CCCCCCC", 'R', "CCCCCCCC"), {0, 0, 3}}});
    const std::vector<CSourceTransfer> vResults = LeaveOneTableOutAllSites(pooled, {AllObservedSites(counts)}, {1}, 1.0);
    ASSERT_EQ(vResults.size(), 1u);
    EXPECT_EQ(vResults[0].m_iSource, 1u);
    EXPECT_EQ(vResults[0].m_iPositiveNum, 1u);
    EXPECT_EQ(vResults[0].m_iNegativeNum, 1u);
    // Trained on GGGG and MMMM only: CCCC is a site the table observed, AAAA the table's own.
    EXPECT_EQ(vResults[0].m_iTrainSiteNum, 2u);
    EXPECT_FALSE(std::isnan(vResults[0].m_dAUC)) << vResults[0].m_strNote;
}
