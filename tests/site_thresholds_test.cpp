// The clear-site rule that both the run and the peptide-table trainer classify with, the checks of
// its thresholds, and the keys of the parameter file with their defaults.
#include <gtest/gtest.h>

#include <climits>

#include "cleavage/TableSites.h"
#include "common/Error.h"
#include "settings/ParameterCheck.h"
#include "settings/RunSettings.h"
#include "settings/SiteThresholds.h"
#include "tests/TestSupport.h"

using namespace testsupport;

namespace {

// Takes the counts in the order left, right, missed. All three share one type, so the compiler
// accepts swapped arguments without a warning.
CSiteObservations Observations(std::int64_t iLeft, std::int64_t iRight, std::int64_t iMissed)
{
    CSiteObservations obs;
    obs.m_iLeft = iLeft;
    obs.m_iRight = iRight;
    obs.m_iMissed = iMissed;
    return obs;
}

} // namespace

// Apart from the unseen site, each failing row differs by one in a single count from a row that
// meets all three thresholds of a class. A failure therefore points to one comparison and its
// boundary.
TEST(SiteThresholds, ClearSitesAtTheEdgesOfTheThresholds)
{
    // MinLeft 3, MinRight 2, MaxMiss 1; MinMiss 4, MaxLeft 1, MaxRight 0.
    CSiteThresholds thresholds;
    // The limits are inclusive: left 3, right 2, missed 1 is still a cut, since 3 >= 3, 2 >= 2 and
    // 1 <= 1. MinLeft lies above MaxLeft and MinMiss above MaxMiss, so no site can fall in both
    // classes here.
    thresholds.m_iMinLeft = 3;
    thresholds.m_iMinRight = 2;
    thresholds.m_iMaxMiss = 1;
    thresholds.m_iMinMiss = 4;
    thresholds.m_iMaxLeft = 1;
    thresholds.m_iMaxRight = 0;
    const struct {
        const char* pName;
        CSiteObservations obs;
        bool bCleavage;
        bool bMissed;
    } aCases[] = {
        {"every threshold of a cleavage site met exactly", Observations(3, 2, 1), true, false},
        {"one left observation short", Observations(2, 2, 1), false, false},
        {"one right observation short", Observations(3, 1, 1), false, false},
        {"one missed observation too many for a cut", Observations(3, 2, 2), false, false},
        {"every threshold of a missed site met exactly", Observations(1, 0, 4), false, true},
        {"one missed observation short", Observations(1, 0, 3), false, false},
        {"one left observation too many for a missed site", Observations(2, 0, 4), false, false},
        {"one right observation too many for a missed site", Observations(1, 1, 4), false, false},
        {"never seen", Observations(0, 0, 0), false, false},
    };
    // Both rules are asked about each row, so a site clear in one class is also shown to be
    // refused by the other.
    for (const auto& c : aCases) {
        EXPECT_EQ(thresholds.IsClearCleavageSite(c.obs), c.bCleavage) << c.pName;
        EXPECT_EQ(thresholds.IsClearMissedSite(c.obs), c.bMissed) << c.pName;
    }
}

TEST(SiteThresholds, TableSitesFollowTheSameRule)
{
    // Loose thresholds let one site be both; the table lists it once as each, cut sites first.
    CSiteThresholds thresholds;
    // Each minimum is at most the maximum on the same count (1 against 5), which is what makes the
    // two classes overlap. Counts of 1, 1, 1 then pass all six comparisons.
    thresholds.m_iMinLeft = 1;
    thresholds.m_iMinRight = 1;
    thresholds.m_iMaxMiss = 5;
    thresholds.m_iMinMiss = 1;
    thresholds.m_iMaxLeft = 5;
    thresholds.m_iMaxRight = 5;
    CTableSiteCounts counts;
    counts.m_mapSites["both"] = Observations(1, 1, 1);
    // Six observations on each side exceed MaxLeft and MaxRight, and no miss is below MinMiss, so
    // this site can only be a cut.
    counts.m_mapSites["cut"] = Observations(6, 6, 0);
    counts.m_mapSites["missed"] = Observations(0, 0, 3);
    // Six on the right do not make up for none on the left: MinLeft fails, and without a miss
    // MinMiss fails too.
    counts.m_mapSites["neither"] = Observations(0, 6, 0);
    const std::vector<CTableSite> vSites = ClassifyTableSites(counts, thresholds);
    // This must stop the test on a wrong size, because the loop below indexes aExpected up to
    // vSites.size() and would read past its four entries.
    ASSERT_EQ(vSites.size(), 4u);
    // Label 1 marks a cleavage site and 0 a missed one. Within each label the sites follow the
    // order of their keys.
    const std::pair<std::string, int> aExpected[] = {{"both", 1}, {"cut", 1}, {"both", 0}, {"missed", 0}};
    for (size_t i = 0; i < vSites.size(); ++i) {
        EXPECT_EQ(vSites[i].m_strSite, aExpected[i].first) << i;
        EXPECT_EQ(vSites[i].m_iLabel, aExpected[i].second) << i;
    }
}

TEST(SiteThresholds, AThresholdThatAdmitsUnseenSitesIsNamed)
{
    // An empty string means that no threshold is at fault. With several below 1, only the first is
    // named: for 0, 0, 0 the table check reports MinLeft and leaves MinMiss unmentioned.
    const struct {
        int iMinLeft;
        int iMinRight;
        int iMinMiss;
        const char* pCleavage;
        const char* pMissed;
        const char* pTableProblem;
    } aCases[] = {
        {1, 1, 1, "", "", ""},
        {0, 1, 1, "MinLeft", "", "MinLeft is 0: it must be at least 1, since only observed sites can be told apart"},
        {0, 0, 0, "MinLeft", "MinMiss", "MinLeft is 0: it must be at least 1, since only observed sites can be told apart"},
        {1, -3, 1, "MinRight", "", "MinRight is -3: it must be at least 1, since only observed sites can be told apart"},
        {1, 1, 0, "", "MinMiss", "MinMiss is 0: it must be at least 1, since only observed sites can be told apart"},
    };
    for (const auto& c : aCases) {
        CSiteThresholds thresholds;
        thresholds.m_iMinLeft = c.iMinLeft;
        thresholds.m_iMinRight = c.iMinRight;
        // The three maxima keep their defaults, as none of the expected results concerns them.
        thresholds.m_iMinMiss = c.iMinMiss;
        EXPECT_EQ(UnseenCleavageThreshold(thresholds), c.pCleavage);
        EXPECT_EQ(UnseenMissedThreshold(thresholds), c.pMissed);
        EXPECT_EQ(CheckSiteThresholds(thresholds), c.pTableProblem);
    }
}

TEST(SiteThresholds, TheRunReadsThemInItsOrderAndRefusesUnseenCleavageSites)
{
    // The six values are all different, so a key read into the wrong field shows up in the fields
    // compared below.
    const CParameterMap mapComplete = {{"MaxMiss", "1"}, {"MinLeft", "3"},  {"MinRight", "2"},
                                       {"MaxLeft", "4"}, {"MaxRight", "5"}, {"MinMiss", "0"}};
    CSiteThresholds thresholds;
    ReadSiteThresholds(mapComplete, thresholds);
    // A run takes any MinMiss, unlike a peptide table.
    EXPECT_EQ(thresholds.m_iMinMiss, 0);
    EXPECT_EQ(thresholds.m_iMaxRight, 5);
    const struct {
        const char* pKey;
        const char* pValue; // nullptr: the key is left out
        std::string strMessage;
    } aCases[] = {
        {"MaxMiss", nullptr, "Error:\tThe format of parameter MaxMiss is not correct.\n"},
        {"MinMiss", nullptr, "Error:\tThe format of parameter MinMiss is not correct.\n"},
        {"MinRight", "0",
         "Error:\tThe parameter MinRight must be at least 1: a clear cleavage site is one that identified peptides "
         "end at and start after.\n"},
    };
    for (const auto& c : aCases) {
        // Each case starts from a fresh copy of the complete map, so exactly one key is wrong and
        // the message can only be about that key.
        CParameterMap mapParameters = mapComplete;
        if (c.pValue) {
            mapParameters[c.pKey] = c.pValue;
        } else {
            mapParameters.erase(c.pKey);
        }
        CSiteThresholds read;
        try {
            ReadSiteThresholds(mapParameters, read);
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << c.pKey << " was accepted";
        } catch (const CError& error) {
            // Console and log must carry the identical text, including the prefix and the closing
            // newline.
            EXPECT_EQ(error.ConsoleText(), c.strMessage);
            EXPECT_EQ(error.LogText(), c.strMessage);
            EXPECT_EQ(error.Status(), EExitStatus::InputError);
        }
    }
}

TEST(ParameterKeys, DefaultsApplyOnlyToKeysTheFileLeavesOut)
{
    // Only two keys are present, so the other two cases below exercise absent ones. 99999999999 is
    // above INT_MAX (2147483647), which forces the clamp.
    const CParameterMap mapParameters = {{"RandomSeed", "7x"}, {"MinLeft", "99999999999"}};
    const struct {
        const char* pKey;
        int iExpected;
    } aCases[] = {
        {"RandomSeed", 7},            // read as strtol reads it
        {"SCThresholdDetecTrain", 2}, // the key's default
        {"MinLeft", INT_MAX},         // clamped to 32 bits
        {"MaxMiss", 0},               // no default: a required key the file left out
    };
    for (const auto& c : aCases) {
        EXPECT_EQ(CountSetting(mapParameters, c.pKey), c.iExpected) << c.pKey;
    }
}

TEST(ParameterKeys, TheListNamesEveryKeyInTheDocumentedOrderWithItsDefault)
{
    // One line per key: its name, a tab, then its default or the word required.
    EXPECT_EQ(ParameterKeyList(), "OrvanResultPath\trequired\n"
                                  "IdentResultDirectoryPath\trequired\n"
                                  "ProteinSequenceFilePath\trequired\n"
                                  "IdentifierParsingRule\trequired\n"
                                  "IfExistContaminantProtein\trequired\n"
                                  "PrefixOfContaminantProtein\trequired\n"
                                  "MinLeft\trequired\n"
                                  "MinRight\trequired\n"
                                  "MaxMiss\trequired\n"
                                  "MinMiss\trequired\n"
                                  "MaxLeft\trequired\n"
                                  "MaxRight\trequired\n"
                                  "SCThresholdDetecTrain\t2\n"
                                  "RandomSeed\t0\n");
    // The parameter check knows the same keys, so it warns of none of them.
    EXPECT_EQ(KnownParameterKeys().size(), 14u);
    // Together with the count of 14, the last name ties this list to the one above without
    // comparing each entry.
    EXPECT_EQ(KnownParameterKeys().back(), "RandomSeed");
    EXPECT_EQ(FindParameterKey("minleft"), nullptr); // keys are matched as written
}
