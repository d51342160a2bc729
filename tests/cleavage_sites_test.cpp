/*
 * Checks how protein positions are sorted into cleavage sites and likely missed sites, and how the
 * two lists reach the caller, the site files and the messages. A test builds proteins, Locate
 * records on them which peptides end at, follow or run across a position, and DistinguishCleaSites
 * compares those tables with the predictor's thresholds. The lists then go to a writer callback,
 * so a test can save real files or none. Locate has to run before the sorting, or the tables are
 * empty, which one test uses on purpose.
 */
#include <gtest/gtest.h>

#include "common/RunReporter.h"
#include "cleavage/CleavagePredictor.h"
#include "cleavage/CleavageSite.h"
#include "cleavage/PeptideLocation.h"
#include "common/Path.h"
#include "results/CleavageFiles.h"
#include "tests/TestSupport.h"
#include "tests/RecordBuilders.h"

using namespace testsupport;

namespace {

// Locates identified peptides (sequence, spectral count, protein index) in the proteins.
void Locate(std::vector<CProtein>& vProteins, const std::vector<std::tuple<std::string, int, int>>& vPeptides)
{
    CConsoleLogReporter reporter;
    std::vector<CPeptide> vList;
    for (const auto& [strSequence, iCount, iProtein] : vPeptides) {
        CPeptide peptide;
        peptide.m_strSequence = strSequence;
        peptide.m_iSpectralCount = iCount;
        peptide.m_iProteinIndex = iProtein;
        peptide.m_strProteinName = vProteins[iProtein].m_strProteinName;
        vList.push_back(peptide);
    }
    LocateIdentifiedPeptides(vList, vProteins, 1, reporter);
    // ASSERT_EQ returns from this helper alone: a failure marks the test as failed, but the
    // calling test runs on.
    ASSERT_EQ(vList.size(), vPeptides.size());
}

CCleavagePredictor MakePredictor(const std::string& strResultPath)
{
    CCleavagePredictor predictor;
    predictor.m_strResultPath = strResultPath;
    // JoinPath turns the leading backslash into a forward slash; the error text expected further
    // down, with "/NMcSitesMidK.txt", depends on it.
    predictor.m_strMcSitesPath = JoinPath(strResultPath, "\\mcsites.txt");
    predictor.m_strNMcSitesPath = JoinPath(strResultPath, "\\nmcsites.txt");
    // With these limits a cleavage site needs at least one peptide on its left, one on its right
    // and none across it; a missed site needs at least one across it and none on either side. A
    // position with both kinds of evidence lands in neither list.
    predictor.m_thresholds.m_iMinLeft = 1;
    predictor.m_thresholds.m_iMinRight = 1;
    predictor.m_thresholds.m_iMaxMiss = 0;
    predictor.m_thresholds.m_iMinMiss = 1;
    predictor.m_thresholds.m_iMaxLeft = 0;
    predictor.m_thresholds.m_iMaxRight = 0;
    return predictor;
}

// The run's writer of the three site files of each list, into strResultPath.
CCleavagePredictor::CSiteListWriter SiteFilesIn(const std::string& strResultPath, CRunReporter& reporter)
{
    // The path is copied, but the reporter is held by reference, so it must outlive the returned
    // writer.
    return [strResultPath, &reporter](const std::vector<CCleavageSite>& vSites, bool bCleavageSites) {
        const std::string strStem = bCleavageSites ? "NMcSites" : "McSites";
        SaveCleavageSiteFiles(JoinPath(strResultPath, bCleavageSites ? "\\nmcsites.txt" : "\\mcsites.txt"),
                              JoinPath(strResultPath, "\\" + strStem + "MidR.txt"),
                              JoinPath(strResultPath, "\\" + strStem + "MidK.txt"), vSites, reporter);
    };
}

// No file at all: the lists alone.
void NoSiteFiles(const std::vector<CCleavageSite>&, bool) {}

// The count of spanning peptides comes before the left and right counts, and the label is last: a
// row ending in 0, 1, 2, 1 is a cleavage site with one left and two right counts.
const char* kSiteHeader = "m_cNineMer\tm_strProteinName\tm_iMCSiteNum\tm_iLPeptideNum\tm_iRPeptideNum\tIfCleavageSite\n";

} // namespace

// The window runs from four places before the position to four after it. Position 1 covers -3 to
// 5, so three Z come before MKWVTF; position -1, the place before a protein's first residue, is
// valid and gives five Z.
TEST(GetNineMer, WindowsPaddedWithZOutsideTheProtein)
{
    struct Case {
        std::string strSequence;
        int iPosition;
        std::string strExpected;
    };
    const Case aCases[] = {
        {"MKWVTFISLLLLFSSAYS", 1, "ZZZMKWVTF"},
        {"MKWVTFISLLLLFSSAYS", 17, "SSAYSZZZZ"},
        {"MKWVTFISLLLLFSSAYS", -1, "ZZZZZMKWV"},
        {"MKWVTFISLLLLFSSAYS", 8, "TFISLLLLF"},
        {"MKR", 1, "ZZZMKRZZZ"},
        {"MKR", 40, "ZZZZZZZZZ"},
        {"", 0, "ZZZZZZZZZ"},
    };
    for (const Case& c : aCases) {
        EXPECT_EQ(GetNineMer(c.strSequence, c.iPosition), c.strExpected) << c.strSequence << " @ " << c.iPosition;
    }
}

TEST(DistinguishCleaSites, ClassifiesTheSitesOfSelectedProteinsAndWritesSixFiles)
{
    CConsoleLogReporter reporter;
    CTempDir dir;
    // The capture starts before Locate runs, so Locate's own message is part of the text compared
    // at the end.
    CCapture capture;
    std::vector<CProtein> vProteins = {
        // MGGK and AAAK meet at the K at 3 (a cleavage site); AAAKCCR runs across the K at 7, which
        // AAAK also ends at, so the K at 7 is neither.
        MakeObservedProtein("A", "MGGKAAAKCCR", true),
        // Only spanned: the R at 2 is a likely missed site.
        MakeObservedProtein("B", "GGRWWK", true),
        // Same peptides as A, but the protein is outside the training half.
        MakeObservedProtein("C", "MGGKAAAKCCR", false),
        // Two peptides meeting after a G: a cleavage site whose centre is neither K nor R.
        MakeObservedProtein("D", "WWWGYYYK", true),
    };
    // GGRWWK has a spectral count of 3, which is why the missed site in B is expected with 3
    // although a single peptide spans it. At the K at 3 of A, both AAAK and AAAKCCR start on the
    // right, giving 2.
    Locate(vProteins, {{"MGGK", 1, 0},
                       {"AAAK", 1, 0},
                       {"AAAKCCR", 1, 0},
                       {"GGRWWK", 3, 1},
                       {"MGGK", 1, 2},
                       {"AAAK", 1, 2},
                       {"WWWG", 1, 3},
                       {"YYYK", 1, 3}});
    const CCleavagePredictor predictor = MakePredictor(dir.Str());
    // The lists start with leftover entries to show that the call replaces their content instead
    // of appending to it.
    std::vector<CCleavageSite> vCleavage = {CCleavageSite()};
    std::vector<CCleavageSite> vMissed = {CCleavageSite(), CCleavageSite()};
    predictor.DistinguishCleaSites(vProteins, vCleavage, vMissed, reporter, SiteFilesIn(dir.Str(), reporter));

    ASSERT_EQ(vCleavage.size(), 2u);
    EXPECT_EQ(vCleavage[0].m_cNineMer, "ZMGGKAAAK");
    EXPECT_EQ(vCleavage[0].m_strProteinName, "A");
    EXPECT_EQ(vCleavage[0].m_iIfCleavageSite, 1);
    EXPECT_EQ(vCleavage[0].m_iLPeptideNum, 1);
    EXPECT_EQ(vCleavage[0].m_iRPeptideNum, 2);
    EXPECT_EQ(vCleavage[0].m_iMCSiteNum, 0);
    EXPECT_EQ(vCleavage[1].m_cNineMer, "ZWWWGYYYK");
    ASSERT_EQ(vMissed.size(), 1u);
    EXPECT_EQ(vMissed[0].m_cNineMer, "ZZGGRWWKZ");
    EXPECT_EQ(vMissed[0].m_iIfCleavageSite, 0);
    EXPECT_EQ(vMissed[0].m_iMCSiteNum, 3);

    const std::string strMissedLine = "ZZGGRWWKZ\tB\t3\t0\t0\t0\n";
    const std::string strKSiteLine = "ZMGGKAAAK\tA\t0\t1\t2\t1\n";
    const std::string strGSiteLine = "ZWWWGYYYK\tD\t0\t1\t1\t1\n";
    // The MidR and MidK files hold the rows whose window has R or K at its centre. The site
    // centred on G is therefore in nmcsites.txt alone, and a file without rows still gets its
    // header.
    EXPECT_EQ(ReadFile(dir.File("mcsites.txt")), kSiteHeader + strMissedLine);
    EXPECT_EQ(ReadFile(dir.File("McSitesMidR.txt")), kSiteHeader + strMissedLine);
    EXPECT_EQ(ReadFile(dir.File("McSitesMidK.txt")), kSiteHeader);
    EXPECT_EQ(ReadFile(dir.File("nmcsites.txt")), kSiteHeader + strKSiteLine + strGSiteLine);
    EXPECT_EQ(ReadFile(dir.File("NMcSitesMidR.txt")), kSiteHeader);
    EXPECT_EQ(ReadFile(dir.File("NMcSitesMidK.txt")), kSiteHeader + strKSiteLine);

    const std::string strLocate = "Locate identified peptides in their protein sequence\n";
    // The order is part of the check: the missed sites are counted and saved before the cleavage
    // sites.
    std::string strExpected = "DistinguishCleaSites\nGet 1 likely missing cut cleavage sites\n";
    for (const char* pName : {"mcsites.txt", "McSitesMidR.txt", "McSitesMidK.txt"}) {
        strExpected += "Save cleavage site into " + dir.File(pName) + "\n";
    }
    strExpected += "Get 2 cleavage sites\n";
    for (const char* pName : {"nmcsites.txt", "NMcSitesMidR.txt", "NMcSitesMidK.txt"}) {
        strExpected += "Save cleavage site into " + dir.File(pName) + "\n";
    }
    EXPECT_EQ(capture.Console(), strLocate + strExpected);
    EXPECT_EQ(capture.Log(), strLocate + strExpected);
}

TEST(DistinguishCleaSites, ASpannedSiteIsNoCleavageSite)
{
    CConsoleLogReporter reporter;
    for (const bool bSpanned : {false, true}) {
        CTempDir dir;
        CCapture capture;
        std::vector<CProtein> vProteins = {MakeObservedProtein("E", "PPKQQK", true)};
        std::vector<std::tuple<std::string, int, int>> vPeptides = {{"PPK", 1, 0}, {"QQK", 1, 0}};
        // The K at 2 ends PPK and is followed by QQK. Adding PPKQQK puts one peptide across it,
        // which breaks the limit of 0 for a cleavage site, while the peptides on both sides keep
        // it from being a missed site.
        if (bSpanned) {
            vPeptides.emplace_back("PPKQQK", 1, 0);
        }
        Locate(vProteins, vPeptides);
        std::vector<CCleavageSite> vCleavage;
        std::vector<CCleavageSite> vMissed;
        MakePredictor(dir.Str()).DistinguishCleaSites(vProteins, vCleavage, vMissed, reporter, NoSiteFiles);
        EXPECT_EQ(vCleavage.size(), bSpanned ? 0u : 1u);
        EXPECT_TRUE(vMissed.empty());
    }
}

TEST(DistinguishCleaSites, WithMinMissZeroOtherResiduesAreReportedOnTheConsoleOnly)
{
    CConsoleLogReporter reporter;
    CTempDir dir;
    CCapture capture;
    std::vector<CProtein> vProteins = {MakeObservedProtein("P", "AK", true)};
    CCleavagePredictor predictor = MakePredictor(dir.Str());
    // With a minimum of 0, a position that no peptide spans also passes as a missed site. Locate
    // is not called here, so both residues of AK qualify: the K is listed, and the A is reported
    // instead.
    predictor.m_thresholds.m_iMinMiss = 0;
    predictor.m_thresholds.m_iMinLeft = 5; // no cleavage site
    std::vector<CCleavageSite> vCleavage;
    std::vector<CCleavageSite> vMissed;
    predictor.DistinguishCleaSites(vProteins, vCleavage, vMissed, reporter, NoSiteFiles);
    // The K that no peptide spans has no peptide lists: they count as empty and agree.
    ASSERT_EQ(vMissed.size(), 1u);
    EXPECT_EQ(vMissed[0].m_cNineMer, "ZZZAKZZZZ");
    const std::string strLine = "protein P's position 0 have observations but not K or R\n";
    EXPECT_NE(capture.Console().find(strLine), std::string::npos);
    EXPECT_EQ(capture.Log().find("have observations"), std::string::npos);
}

TEST(DistinguishCleaSites, SiteFilesThatCannotBeCreatedAreReportedAndSkipped)
{
    CConsoleLogReporter reporter;
    CTempDir dir;
    CCapture capture;
    std::vector<CProtein> vProteins = {MakeObservedProtein("E", "PPKQQK", true)};
    Locate(vProteins, {{"PPK", 1, 0}, {"QQK", 1, 0}});
    // The folder is never created, so opening the site files in it fails.
    const std::string strResult = dir.File("absent");
    std::vector<CCleavageSite> vCleavage;
    std::vector<CCleavageSite> vMissed;
    const CCleavagePredictor predictor = MakePredictor(strResult);
    // kNoEnd stands for a run that was not ended: the failure to write costs the files, not the
    // list, which is still filled.
    EXPECT_EQ(StatusOf([&] {
                  predictor.DistinguishCleaSites(vProteins, vCleavage, vMissed, reporter, SiteFilesIn(strResult, reporter));
              }),
              kNoEnd);
    EXPECT_EQ(vCleavage.size(), 1u);
    const std::string strLine = "Error when writing \"" + strResult + "/NMcSitesMidK.txt\".\n";
    EXPECT_NE(capture.Console().find(strLine), std::string::npos);
    EXPECT_NE(capture.Log().find(strLine), std::string::npos);
    EXPECT_EQ(capture.Log().find("Save cleavage site into"), std::string::npos);
}

TEST(MakeCleavageSite, InconsistentTablesEndTheRun)
{
    // The tables disagree on purpose, each entry serving one case: position 1 has a left peptide
    // but no right one, position 2 has no left one, and position 2 lists two spanning peptides but
    // one site index. Position 4 equals the length of AKRA, so it is the first one past the end.
    CProtein protein = MakeObservedProtein("P", "AKRA", true);
    protein.m_mapLeftPeptides[1] = {"AK"};
    protein.m_mapRightPeptides[2] = {"RA"};
    protein.m_mapMissedPeptides[2] = {"KRA", "AKRA"};
    protein.m_mapMissedSiteIndex[2] = {1};
    struct Case {
        int iPosition;
        int iLabel;
        std::string strMessage;
    };
    const Case aCases[] = {
        {4, 1, "The index Loc is larger than the length of protein P\n"},
        {2, 1, "Can not find position 2 in digestion site's left peptides.\n"},
        {1, 1, "Can not find position 1 in digestion site's right peptides.\n"},
        {2, 0, "The size of missing cut peptides does not equal to the size of the missing cut position.\n"},
    };
    // Label 1 makes the left and right tables count, label 0 the missed tables. Each fault ends
    // the run with -1 after one message, sent to console and log alike.
    for (const Case& c : aCases) {
        CCapture capture;
        CCleavageSite site;
        EXPECT_EQ(StatusOf([&] { MakeCleavageSite(protein, c.iPosition, c.iLabel, site); }), -1) << c.strMessage;
        EXPECT_EQ(capture.Console(), c.strMessage);
        EXPECT_EQ(capture.Log(), c.strMessage);
    }
    CCapture capture;
    CCleavageSite site;
    // Position 1 has no missed entry, which is valid for label 0 and counts as 0; the 9 shows that
    // an old value is overwritten.
    site.m_iMCSiteNum = 9;
    MakeCleavageSite(protein, 1, 0, site);
    EXPECT_EQ(site.m_iIfCleavageSite, 0);
    EXPECT_EQ(site.m_iMCSiteNum, 0);
    EXPECT_EQ(site.m_cNineMer, "ZZZAKRAZZ");
}
