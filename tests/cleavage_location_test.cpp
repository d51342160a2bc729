/*
 * Checks how identified peptides are placed in their protein sequences and turned into cleavage
 * observations. A placed peptide adds its spectral count to per-residue tables of its protein, and
 * the site file is written from those tables. The tests go from a single peptide, through a list
 * with drops and messages, to a large generated list that is compared with a one-by-one reference.
 * Positions count from 0.
 */
#include <gtest/gtest.h>

#include "common/RunReporter.h"
#include "cleavage/PeptideLocation.h"
#include "results/CleavageFiles.h"
#include "tests/TestSupport.h"
#include "tests/RecordBuilders.h"

using namespace testsupport;

namespace {

// Leaves the inner sites uncounted. A test that compares them after LocatePeptideInProtein calls
// CountInnerSites first; the missed counts in the protein come out right without that call.
CPeptide MakePeptide(const std::string& strSequence, int iSpectralCount, int iProteinIndex = 0,
                     const std::string& strProtein = "P1")
{
    CPeptide peptide;
    peptide.m_strSequence = strSequence;
    peptide.m_iSpectralCount = iSpectralCount;
    peptide.m_iProteinIndex = iProteinIndex;
    peptide.m_strProteinName = strProtein;
    return peptide;
}

} // namespace

// A K or R at the end of a peptide is where it was cut, so only those before the last residue are
// missed sites. KPGRSTK has K at 0, R at 3 and K at 6; the last is left out, which gives 2. The
// map is keyed by the position in the peptide.
TEST(CountInnerSites, CountsKAndRButNeverTheLastResidue)
{
    struct Case {
        std::string strSequence;
        int iExpected;
        std::map<int, double> mapExpected;
    };
    const Case aCases[] = {
        {"AKR", 1, {{1, 0.0}}}, {"KPGRSTK", 2, {{0, 0.0}, {3, 0.0}}}, // a K before P is a missed site like any other
        {"K", 0, {}},           {"", 0, {}},
        {"AAAA", 0, {}},
    };
    for (const Case& c : aCases) {
        CPeptide peptide;
        peptide.m_strSequence = c.strSequence;
        CountInnerSites(peptide);
        EXPECT_EQ(peptide.m_iMCSiteNum, c.iExpected) << c.strSequence;
        EXPECT_EQ(peptide.m_mapInnerSitePro, c.mapExpected) << c.strSequence;
    }
}

// A peptide gives three kinds of observation, each raised by its spectral count: left at the
// residue it ends at, right at the residue just before its start, and missed at each inner K or R.
// The protein also lists the peptide's sequence under the same positions.
TEST(LocateInProtein, AddsSpectralCountWeightedObservationsAtTheFirstOccurrence)
{
    CConsoleLogReporter reporter;
    CCapture capture;
    CProtein protein = MakeObservedProtein("P1", "GGGGGGGGGGAKRGG");
    CPeptide peptide = MakePeptide("AKR", 2);
    CountInnerSites(peptide);
    ASSERT_TRUE(LocatePeptideInProtein(peptide, protein, reporter));
    EXPECT_TRUE(peptide.m_bLocated);
    EXPECT_EQ(peptide.m_iMCSiteNum, 1);
    EXPECT_EQ(peptide.m_mapInnerSitePro, (std::map<int, double>{{1, 0.0}}));
    // The peptide ends at 12, starts right after 9, and runs across the K at 11.
    for (int p = 0; p < 15; ++p) {
        EXPECT_EQ(protein.m_vLeftObs[p], p == 12 ? 2 : 0) << p;
        EXPECT_EQ(protein.m_vRightObs[p], p == 9 ? 2 : 0) << p;
        EXPECT_EQ(protein.m_vMissedCount[p], p == 11 ? 2 : 0) << p;
    }
    using CLists = std::map<int, std::vector<std::string>>;
    EXPECT_EQ(protein.m_mapLeftPeptides, (CLists{{12, {"AKR"}}}));
    EXPECT_EQ(protein.m_mapRightPeptides, (CLists{{9, {"AKR"}}}));
    EXPECT_EQ(protein.m_mapMissedPeptides, (CLists{{11, {"AKR"}}}));
    // Protein position 11 leads to the site's position within the peptide, which starts at 10: 11
    // - 10 = 1.
    EXPECT_EQ(protein.m_mapMissedSiteIndex, (std::map<int, std::vector<int>>{{11, {1}}}));
    EXPECT_EQ(capture.Console(), "");
}

// Left and right observations do not depend on the residue being K or R: KA at the start of KAAR
// ends at the A at 1 and is counted there.
TEST(LocateInProtein, ProteinEndsRepeatsAndZeroCounts)
{
    CConsoleLogReporter reporter;
    CCapture capture;
    struct Case {
        std::string strName;
        std::string strProtein;
        std::string strPeptide;
        int iSpectralCount;
        std::vector<int> vLeft, vRight, vMissed;
    };
    // Each table has one value per protein residue. In the repeat case KA is found at 1 of AKAKA,
    // so it ends at 2, follows 0 and misses the K at 1; the second KA, at 3, adds nothing.
    const Case aCases[] = {
        // At the N-terminus: no right observation.
        {"n-terminal", "KAAR", "KA", 1, {0, 1, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}},
        // Ending at the last residue: a left observation there.
        {"c-terminal", "KAAR", "AAR", 3, {0, 0, 0, 3}, {3, 0, 0, 0}, {0, 0, 0, 0}},
        // A one-residue K: left and right, no missed count.
        {"single K", "AKA", "K", 1, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}},
        // Twice in the protein: counted at the first occurrence only.
        {"repeat", "AKAKA", "KA", 1, {0, 0, 1, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}},
        // Spectral count 0 adds nothing.
        {"zero count", "AKR", "AK", 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : aCases) {
        // Each case needs a fresh protein, because placing a peptide adds to the counts already
        // there.
        CProtein protein = MakeObservedProtein("P1", c.strProtein);
        CPeptide peptide = MakePeptide(c.strPeptide, c.iSpectralCount);
        ASSERT_TRUE(LocatePeptideInProtein(peptide, protein, reporter)) << c.strName;
        EXPECT_EQ(protein.m_vLeftObs, c.vLeft) << c.strName;
        EXPECT_EQ(protein.m_vRightObs, c.vRight) << c.strName;
        EXPECT_EQ(protein.m_vMissedCount, c.vMissed) << c.strName;
    }
    // A peptide with spectral count 0 is still listed.
    CProtein protein = MakeObservedProtein("P1", "AKR");
    CPeptide peptide = MakePeptide("AK", 0);
    ASSERT_TRUE(LocatePeptideInProtein(peptide, protein, reporter));
    EXPECT_EQ(protein.m_mapLeftPeptides.at(1), std::vector<std::string>{"AK"});
}

// The tables are not sized here, so LocatePeptideInProtein has to bring them to the sequence
// length, 4, before it writes. KR starts at 2, which gives left at 3, right at 1 and missed at 2.
TEST(LocateInProtein, UnsizedCountTablesAreSizedInsteadOfOverrun)
{
    CConsoleLogReporter reporter;
    CCapture capture;
    CProtein protein;
    protein.m_strProteinName = "P1";
    protein.m_strSequence = "AAKR";
    CPeptide peptide = MakePeptide("KR", 1);
    ASSERT_TRUE(LocatePeptideInProtein(peptide, protein, reporter));
    EXPECT_EQ(protein.m_vLeftObs, (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(protein.m_vRightObs, (std::vector<int>{0, 1, 0, 0}));
    EXPECT_EQ(protein.m_vMissedCount, (std::vector<int>{0, 0, 1, 0}));
}

// PGR does occur in P1, but its protein index 7 lies outside the two proteins, so it is dropped
// and no other protein is searched for it. An empty peptide counts as not found.
TEST(LocateIdentifiedPeptides, DropsPeptidesNotFoundAndKeepsTheOrder)
{
    CConsoleLogReporter reporter;
    CCapture capture;
    std::vector<CProtein> vProteins = {MakeObservedProtein("P1", "MAKPGRSTK"), MakeObservedProtein("P2", "GGKR")};
    std::vector<CPeptide> vPeptides = {
        MakePeptide("MAK", 1, 0, "P1"), MakePeptide("WWW", 1, 0, "P1"), MakePeptide("GGK", 2, 1, "P2"),
        MakePeptide("PGR", 1, 7, "P9"), MakePeptide("", 1, 1, "P2"),    MakePeptide("STK", 1, 0, "P1"),
        MakePeptide("MAK", 5, 0, "P1"),
    };
    // Works in place: the peptide vector shrinks to the placed ones and the tables of the proteins
    // are raised.
    LocateIdentifiedPeptides(vPeptides, vProteins, 1, reporter);

    std::vector<std::string> vKept;
    for (const CPeptide& peptide : vPeptides) {
        vKept.push_back(peptide.m_strSequence);
        EXPECT_TRUE(peptide.m_bLocated);
    }
    EXPECT_EQ(vKept, (std::vector<std::string>{"MAK", "GGK", "STK", "MAK"}));
    // Both MAK peptides add to the observations; the spectral count map keeps the first value.
    EXPECT_EQ(vProteins[0].m_vLeftObs[2], 6);

    // Not found: the two messages of the protein search, then the drop; a protein index outside
    // the list gives the drop message alone.
    const std::string strExpected = "Locate identified peptides in their protein sequence\n"
                                    "Cannot find WWW in MAKPGRSTK\n"
                                    "Cannot find WWW's protein P1 in proteins\n"
                                    "\tCannot find protein P1 in fasta file\n"
                                    "\tCannot find protein P9 in fasta file\n"
                                    "Cannot find  in GGKR\n"
                                    "Cannot find 's protein P2 in proteins\n"
                                    "\tCannot find protein P2 in fasta file\n";
    EXPECT_EQ(capture.Console(), strExpected);
    EXPECT_EQ(capture.Log(), strExpected);
}

namespace {

// Many proteins and peptides (more than one block of each for the parallel placing), from a fixed
// generator: peptides cut from their protein, peptides that it does not hold (one of them placed
// before), empty ones and protein indexes outside the list, several peptides per protein and repeats.
struct CLocateFixture {
    std::vector<CProtein> m_vProteins;
    std::vector<CPeptide> m_vPeptides;
};

CLocateFixture MakeLocateFixture()
{
    CLocateFixture fixture;
    unsigned iState = 777;
    const auto fnNext = [&](unsigned iRange) {
        // Unsigned overflow wraps, so the sequence is well defined. The upper bits are taken
        // because the low bits of such a generator repeat after short periods.
        iState = iState * 1103515245u + 12345u;
        return (iState >> 16) % iRange;
    };
    const std::string strLetters = "ACDEFGHIKLMNPQRSTVY";
    for (int p = 0; p < 300; ++p) {
        std::string strSequence;
        const unsigned iLength = 20 + fnNext(200);
        for (unsigned k = 0; k < iLength; ++k) {
            strSequence += strLetters[fnNext(static_cast<unsigned>(strLetters.size()))];
        }
        fixture.m_vProteins.push_back(MakeObservedProtein("P" + std::to_string(p), strSequence));
    }
    for (int i = 0; i < 9000; ++i) {
        const int iProtein = static_cast<int>(fnNext(300));
        const std::string& strProtein = fixture.m_vProteins[static_cast<size_t>(iProtein)].m_strSequence;
        const size_t iLength = 1 + fnNext(15);
        // Proteins have at least 20 residues and peptides at most 15, so this range is at least 5;
        // a range of 0 would divide by zero in fnNext.
        const size_t iStart = fnNext(static_cast<unsigned>(strProtein.size() - iLength));
        // Keep a single fnNext call among these arguments: their order of evaluation is not fixed,
        // so with two the data could differ between compilers.
        CPeptide peptide = MakePeptide(strProtein.substr(iStart, iLength), static_cast<int>(fnNext(6)), iProtein,
                                       "P" + std::to_string(iProtein));
        // Each peptide is spoiled in one way at most. Number 4000 does reach its own branch: its
        // remainders for 97, 211 and 307 are 23, 202 and 9.
        if (i % 97 == 5) {
            peptide.m_strSequence += "WW"; // W is no letter of the proteins
        } else if (i % 211 == 7) {
            peptide.m_strSequence.clear();
        } else if (i % 307 == 11) {
            // The proteins have indexes 0 to 299, so this is past the end for every i.
            peptide.m_iProteinIndex = 300 + i;
        } else if (i == 4000) {
            peptide.m_strSequence = "WWW";
            // A mark left from an earlier placing must not keep a peptide that is not found now.
            peptide.m_bLocated = true;
        }
        fixture.m_vPeptides.push_back(peptide);
    }
    return fixture;
}

} // namespace

// The number of threads must not show in the result: counts, order of the lists, kept peptides and
// messages have to match a plain loop.
TEST(LocateIdentifiedPeptides, ThreadsGiveWhatOnePeptideAfterTheOtherGives)
{
    CConsoleLogReporter reporter;
    const CLocateFixture fixture = MakeLocateFixture();

    // One peptide after the other, each placed in its protein by itself.
    std::vector<CProtein> vExpectedProteins = fixture.m_vProteins;
    std::vector<CPeptide> vExpectedPeptides;
    // LocateIdentifiedPeptides prints this line once itself, so the reference, which places single
    // peptides, needs it added by hand.
    std::string strExpected = "Locate identified peptides in their protein sequence\n";
    {
        CCapture capture;
        // Taken by copy, because the fixture is the unchanged input of the runs below as well.
        for (CPeptide peptide : fixture.m_vPeptides) {
            CountInnerSites(peptide);
            const int iProtein = peptide.m_iProteinIndex;
            // The index is tested first, so a bad one neither reads outside the vector nor prints
            // the messages of the protein search.
            if (iProtein < 0 || iProtein >= static_cast<int>(vExpectedProteins.size()) ||
                !LocatePeptideInProtein(peptide, vExpectedProteins[static_cast<size_t>(iProtein)], reporter)) {
                WriteConsole("\tCannot find protein " + peptide.m_strProteinName + " in fasta file\n");
                continue;
            }
            vExpectedPeptides.push_back(peptide);
        }
        strExpected += capture.Console();
    }
    // At most 93 + 43 + 30 + 1 = 167 of the 9000 peptides are spoiled, so at least 8833 remain.
    // The two bounds make sure that the fixture exercises both placing and dropping.
    ASSERT_GT(vExpectedPeptides.size(), 8500u);
    ASSERT_LT(vExpectedPeptides.size(), fixture.m_vPeptides.size() - 100);

    for (const int iThreadNum : {1, 3}) {
        CCapture capture;
        std::vector<CProtein> vProteins = fixture.m_vProteins;
        std::vector<CPeptide> vPeptides = fixture.m_vPeptides;
        LocateIdentifiedPeptides(vPeptides, vProteins, iThreadNum, reporter);
        EXPECT_EQ(capture.Console(), strExpected) << iThreadNum << " threads";
        EXPECT_EQ(capture.Log(), strExpected) << iThreadNum << " threads";
        ASSERT_EQ(vPeptides.size(), vExpectedPeptides.size()) << iThreadNum << " threads";
        for (size_t i = 0; i < vPeptides.size(); ++i) {
            ASSERT_EQ(vPeptides[i].m_strSequence, vExpectedPeptides[i].m_strSequence) << i;
            ASSERT_EQ(vPeptides[i].m_iProteinIndex, vExpectedPeptides[i].m_iProteinIndex) << i;
            ASSERT_EQ(vPeptides[i].m_mapInnerSitePro, vExpectedPeptides[i].m_mapInnerSitePro) << i;
            ASSERT_TRUE(vPeptides[i].m_bLocated) << i;
        }
        for (size_t p = 0; p < vProteins.size(); ++p) {
            const CProtein& protein = vProteins[p];
            const CProtein& expected = vExpectedProteins[p];
            ASSERT_EQ(protein.m_vLeftObs, expected.m_vLeftObs) << p;
            ASSERT_EQ(protein.m_vRightObs, expected.m_vRightObs) << p;
            ASSERT_EQ(protein.m_vMissedCount, expected.m_vMissedCount) << p;
            // These lists are ordered, so merging blocks in another order would fail here even
            // where the counts agree.
            ASSERT_EQ(protein.m_mapLeftPeptides, expected.m_mapLeftPeptides) << p;
            ASSERT_EQ(protein.m_mapRightPeptides, expected.m_mapRightPeptides) << p;
            ASSERT_EQ(protein.m_mapMissedPeptides, expected.m_mapMissedPeptides) << p;
            ASSERT_EQ(protein.m_mapMissedSiteIndex, expected.m_mapMissedSiteIndex) << p;
        }
    }
}

// A site gets a row whatever its counts, so MKAR gives 1 and 3 with zeros and GGG gives none.
// Unlike in CountInnerSites, the last residue is included: the K at 2 of RAK is written.
TEST(SaveLikelyCleavageSites, WritesEveryKAndROfEveryProtein)
{
    CConsoleLogReporter reporter;
    CTempDir dir;
    CCapture capture;
    std::vector<CProtein> vProteins = {MakeObservedProtein("P1", "MKAR"), MakeObservedProtein("P2", "GGG"),
                                       MakeObservedProtein("P3", "RAK")};
    vProteins[2].m_vLeftObs = {4, 0, 1};
    vProteins[2].m_vRightObs = {2, 0, 0};
    vProteins[2].m_vMissedCount = {7, 0, 0};
    // P1 is not marked like this, yet its sites are written too.
    vProteins[2].m_bSelected = true;
    const std::string strPath = dir.File("AllLikelyCleavageSites.txt");
    SaveLikelyCleavageSites(strPath, vProteins, reporter);
    EXPECT_EQ(ReadFile(strPath), "Protein name\tPosition\tleft_observations\tright_observations\tmissing cut number\n"
                                 "P1\t1\t0\t0\t0\n"
                                 "P1\t3\t0\t0\t0\n"
                                 "P3\t0\t4\t2\t7\n"
                                 "P3\t2\t1\t0\t0\n");
    EXPECT_EQ(capture.Console(),
              "Save K/R's cleavage information into " + strPath + "\n" + "Saved 4 cleavage sites into " + strPath + "\n");
    EXPECT_EQ(capture.Log(), "Saved 4 cleavage sites into " + strPath + "\n");
}

// The directory is not created, so opening the file fails. The console message ends with a line
// break, the log message does not.
TEST(SaveLikelyCleavageSites, AFileThatCannotBeCreatedEndsTheRun)
{
    CConsoleLogReporter reporter;
    CTempDir dir;
    CCapture capture;
    const std::string strPath = dir.File("missing/AllLikelyCleavageSites.txt");
    EXPECT_EQ(StatusOf([&] { SaveLikelyCleavageSites(strPath, {}, reporter); }), -1);
    EXPECT_EQ(capture.Console(), "Can not open " + strPath + "\n");
    EXPECT_EQ(capture.Log(), "Can not open " + strPath);
}
