/*
 * Checks how the identified proteins and peptides are narrowed down to the training data. Proteins
 * are ranked by spectral count and by sequence coverage, those in the upper half of both rankings
 * are kept, peptides of the others are dropped, and a fixed-seed draw marks half of the proteins
 * it is given. The stages work in place on the caller's vectors, and peptides refer to proteins by
 * name until the filter gives them an index. Messages go through a reporter, so the tests can
 * compare their text and order, also between one thread and three.
 */
#include <gtest/gtest.h>

#include "results/InputFiles.h"
#include "selection/ProteinFilter.h"
#include "selection/TrainingSplit.h"
#include "tests/TestSupport.h"
#include "input/Records.h"

using namespace testsupport;

// QuickSort orders the keys from large to small and moves the positions along with them. It is not
// stable, and the cut between the halves can fall among equal keys, so the exact order of ties
// decides which proteins are kept. In the first case the two nines come out as positions 3, 1, not
// 1, 3.
TEST(QuickSort, TieOrderDecidesTheHalves)
{
    const struct {
        std::vector<double> vKeys;
        // The original index of each key, in sorted order: keys 4, 1, 5, 3 become 5, 4, 3, 1,
        // which stood at 2, 0, 3, 1.
        std::vector<int> vExpectedPositions;
    } aCases[] = {
        {{2, 9, 2, 9, 1}, {3, 1, 0, 2, 4}},
        {{5, 5, 3, 5}, {0, 1, 3, 2}},
        {{4, 1, 5, 3}, {2, 0, 3, 1}},
        {{1, 0.5, 0.5, 1}, {0, 3, 1, 2}},
    };
    for (const auto& c : aCases) {
        std::vector<double> vKeys = c.vKeys;
        std::vector<int> vPositions(vKeys.size());
        // The positions must start as 0, 1, 2 and so on; otherwise they would not name the
        // original places after the sort.
        for (size_t i = 0; i < vPositions.size(); ++i) {
            vPositions[i] = static_cast<int>(i);
        }
        // Both bounds are inclusive, so the last argument is the last index and not the size.
        QuickSort(vKeys, vPositions, 0, static_cast<int>(vKeys.size()) - 1);
        EXPECT_EQ(vPositions, c.vExpectedPositions);
        // Read backwards, the keys must rise, which means that they fall from front to back.
        EXPECT_TRUE(std::is_sorted(vKeys.rbegin(), vKeys.rend()));
    }
}

// A partition that splits off a single key at a time would recurse about 20000 levels deep on
// equal keys. Only the front and back are checked, as the order among the equal keys does not
// matter here.
TEST(QuickSort, ManyEqualKeysDoNotExhaustTheStack)
{
    std::vector<double> vKeys(20000, 1.0);
    std::vector<int> vPositions(vKeys.size());
    for (size_t i = 0; i < vPositions.size(); ++i) {
        vPositions[i] = static_cast<int>(i);
    }
    // One larger key in the middle shows that the sort still moves keys: it must end up first,
    // with its position 100.
    vKeys[100] = 2.0;
    QuickSort(vKeys, vPositions, 0, static_cast<int>(vKeys.size()) - 1);
    EXPECT_EQ(vPositions[0], 100);
    EXPECT_EQ(vKeys.back(), 1.0);
}

namespace {
// Leaves the coverage unset, since computing it is the ranking's task.
CProtein MakeProtein(const std::string& strName, const std::string& strSequence, int iSpectralCount)
{
    CProtein protein;
    protein.m_strProteinName = strName;
    protein.m_strSequence = strSequence;
    protein.m_iSpectralCount = iSpectralCount;
    return protein;
}
// The protein is given by name only; m_iProteinIndex is filled in later by
// FilterIdentifiedPeptides.
CPeptide MakePeptide(const std::string& strProtein, const std::string& strSequence)
{
    CPeptide peptide;
    peptide.m_strProteinName = strProtein;
    peptide.m_strSequence = strSequence;
    return peptide;
}
} // namespace

TEST(DeleteLowAbundanceProteins, KeepsTheUpperHalfByCountAndByCoverage)
{
    CTempDir dir;
    // P1: count 4, coverage 1; P2: 1, 0.5; P3: 5, 0.5 (a repeated peptide marks once);
    // P4: 3, coverage 0.4 (the missing peptide stops the marking before GGGGR); P5: empty sequence.
    std::vector<CProtein> vProteins = {MakeProtein("P1", "AAAAKCCCCR", 4), MakeProtein("P2", "DDDDKEEEER", 1),
                                       MakeProtein("P3", "FFFFKGGGGR", 5), MakeProtein("P4", "HHHHKIIIIR", 3),
                                       MakeProtein("P5", "", 0),           MakeProtein("P6", "LLLLLLLLLL", 0)};
    // KCCCCR overlaps AAAAK in the K, which counts once, so P1 has 10 of 10 residues and not 11.
    // HHHH gives P4 4 of 10. The empty peptide of P6 covers nothing, and P9 is in no protein
    // entry.
    const std::vector<CPeptide> vPeptides = {
        MakePeptide("P1", "AAAAK"), MakePeptide("P1", "KCCCCR"), MakePeptide("P2", "DDDDK"), MakePeptide("P3", "FFFFK"),
        MakePeptide("P3", "FFFFK"), MakePeptide("P4", "HHHH"),   MakePeptide("P4", "WWW"),   MakePeptide("P4", "IIIIR"),
        MakePeptide("P9", "XK"),    MakePeptide("P6", "")};
    CCapture capture;
    CConsoleLogReporter reporter;
    // The argument shrinks to the kept proteins, while the return value still describes all six.
    const std::vector<CProtein> vRanked = DeleteLowAbundanceProteins(vProteins, vPeptides, 1, reporter);
    // Counts rank P3, P1, P4 first (h = 3); coverages rank P1, then the 0.5 ties, P4 at 0.4.
    // Coverage keys (1, .5, .5, .4, 0, 0) sort to positions (0, 1, 2, 3, 4, 5): kept P1 and P3.
    ASSERT_EQ(vProteins.size(), 2u);
    // The survivors keep their list order: P1 comes before P3 although P3 has the larger count.
    EXPECT_EQ(vProteins[0].m_strProteinName, "P1");
    EXPECT_EQ(vProteins[1].m_strProteinName, "P3");
    EXPECT_EQ(vProteins[1].m_strSequence, "FFFFKGGGGR");
    // The ranked list keeps every protein in list order, with the table's columns and no sequence.
    ASSERT_EQ(vRanked.size(), 6u);
    EXPECT_EQ(vRanked[3].m_strProteinName, "P4");
    EXPECT_EQ(vRanked[3].m_iSpectralCount, 3);
    EXPECT_DOUBLE_EQ(vRanked[3].m_dSequenceCoverage, 0.4);
    EXPECT_EQ(vRanked[3].m_strSequence, "");
    // The stage reports what it met; the files and the closing line are the caller's.
    const std::string strExpected = "Cannot find protein P9\n"
                                    "Warning:\tCannot find peptide WWW in protein P4's sequence\n";
    // The line on P9 comes first although its peptide stands after WWW in the list, because all
    // proteins are looked up before any coverage is marked.
    EXPECT_EQ(capture.Console(), strExpected);
    EXPECT_EQ(capture.Log(), strExpected);

    // The protein table of each list, as the run writes them.
    SaveProteinGroups(dir.File("AllIdentProteins.txt"), vRanked, reporter);
    SaveProteinGroups(dir.File("RemainIdentProteins.txt"), vProteins, reporter);
    EXPECT_EQ(ReadFile(dir.File("AllIdentProteins.txt")),
              "Protein ID\tNumber of Group unique peptides\tNumber of Group shared peptides\tSC\tSequence Coverage\n"
              "P1\t0\t0\t4\t1\nP2\t0\t0\t1\t0.5\nP3\t0\t0\t5\t0.5\nP4\t0\t0\t3\t0.4\nP5\t0\t0\t0\t0\nP6\t0\t0\t0\t0\n");
    EXPECT_EQ(ReadFile(dir.File("RemainIdentProteins.txt")),
              "Protein ID\tNumber of Group unique peptides\tNumber of Group shared peptides\tSC\tSequence Coverage\n"
              "P1\t0\t0\t4\t1\nP3\t0\t0\t5\t0.5\n");
    EXPECT_EQ(capture.Log(), strExpected + "Save identified protein groups into " + dir.File("AllIdentProteins.txt") +
                                 "\nSave identified protein groups into " + dir.File("RemainIdentProteins.txt") + "\n");
}

// The half is rounded down: one protein gives a half of 0, so even a lone protein is removed, and
// two give a half of 1.
TEST(DeleteLowAbundanceProteins, SmallLists)
{
    CTempDir dir;
    CCapture capture;
    CConsoleLogReporter reporter;
    std::vector<CProtein> vNone;
    EXPECT_TRUE(DeleteLowAbundanceProteins(vNone, {}, 1, reporter).empty());
    SaveProteinGroups(dir.File("RemainIdentProteins.txt"), vNone, reporter);
    // An empty list still gives a table with its heading line.
    EXPECT_EQ(ReadFile(dir.File("RemainIdentProteins.txt")),
              "Protein ID\tNumber of Group unique peptides\tNumber of Group shared peptides\tSC\tSequence Coverage\n");
    std::vector<CProtein> vOne = {MakeProtein("P1", "AAK", 3)};
    EXPECT_EQ(DeleteLowAbundanceProteins(vOne, {MakePeptide("P1", "AAK")}, 1, reporter).size(), 1u);
    EXPECT_TRUE(vOne.empty());
    // Larger count against larger coverage: neither is first in both rankings.
    std::vector<CProtein> vTwo = {MakeProtein("P1", "AAKCCK", 9), MakeProtein("P2", "DDK", 1)};
    DeleteLowAbundanceProteins(vTwo, {MakePeptide("P1", "AAK"), MakePeptide("P2", "DDK")}, 1, reporter);
    EXPECT_TRUE(vTwo.empty());

    // A table that cannot be created ends the run.
    EXPECT_EQ(StatusOf([&] { SaveProteinGroups(dir.File("missing-dir/AllIdentProteins.txt"), vOne, reporter); }), -1);
}

TEST(FilterIdentifiedPeptides, DropsPeptidesOfRemovedProteinsAndIndexesTheRest)
{
    CTempDir dir;
    CCapture capture;
    // P2 is put before P1 so that an index into this list cannot be mistaken for the order of the
    // names or of the peptides.
    const std::vector<CProtein> vProteins = {MakeProtein("P2", "", 0), MakeProtein("P1", "", 0)};
    std::vector<CPeptide> vPeptides = {MakePeptide("P1", "A"), MakePeptide("P3", "B"), MakePeptide("P2", "C"),
                                       MakePeptide("P3", "D"), MakePeptide("P4", "E"), MakePeptide("P3", "F")};
    const std::vector<std::string> vDropped = FilterIdentifiedPeptides(vProteins, vPeptides);
    ASSERT_EQ(vPeptides.size(), 2u);
    EXPECT_EQ(vPeptides[0].m_strSequence, "A");
    // The index is the protein's place in vProteins, so it holds only as long as that list is
    // neither reordered nor shortened.
    EXPECT_EQ(vPeptides[0].m_iProteinIndex, 1);
    EXPECT_EQ(vPeptides[1].m_iProteinIndex, 0);
    // One name per dropped peptide, in list order.
    EXPECT_EQ(vDropped, (std::vector<std::string>{"P3", "P3", "P4", "P3"}));
    SaveStringList(dir.File("FilteredProteins.txt"), vDropped);
    EXPECT_EQ(ReadFile(dir.File("FilteredProteins.txt")), "P3\nP3\nP4\nP3\n");

    std::vector<CPeptide> vKept = {MakePeptide("P1", "A")};
    const std::vector<std::string> vNone = FilterIdentifiedPeptides(vProteins, vKept);
    EXPECT_TRUE(vNone.empty());
    // Writing an empty list to the same path must replace the four lines saved above, not append
    // to them or leave them standing.
    SaveStringList(dir.File("FilteredProteins.txt"), vNone);
    EXPECT_EQ(ReadFile(dir.File("FilteredProteins.txt")), "");
    EXPECT_EQ(StatusOf([&] { SaveStringList(dir.File("missing-dir/FilteredProteins.txt"), vDropped); }), -1);
}

TEST(SelectTrainProteins, FixedSeedHalfOfTheProteins)
{
    CRecordingReporter reporter;
    // Covers the empty list, a single protein, from which none is drawn, and odd sizes: 7 gives 3
    // and 101 gives 50.
    for (size_t n : {0u, 1u, 2u, 7u, 10u, 101u}) {
        std::vector<CProtein> vProteins(n);
        if (n > 0) {
            // With one protein nothing is drawn, so a mark left over from before would show as a
            // count of 1 instead of 0.
            vProteins[0].m_bSelected = true; // cleared before the draw
        }
        SelectTrainProteins(vProteins, reporter);
        size_t iSelected = 0;
        for (const CProtein& protein : vProteins) {
            iSelected += protein.m_bSelected ? 1 : 0;
        }
        EXPECT_EQ(iSelected, n / 2) << n;
    }
    // The first output of the generator seeded with 0 is 2357136044, so with 10 proteins the first
    // draw takes protein 4; with 2 proteins it takes protein 0 (2357136044 is even).
    std::vector<CProtein> vTwo(2);
    SelectTrainProteins(vTwo, reporter);
    EXPECT_TRUE(vTwo[0].m_bSelected);
    EXPECT_FALSE(vTwo[1].m_bSelected);
    std::vector<CProtein> vTen(10);
    SelectTrainProteins(vTen, reporter);
    // 2357136044 modulo 10 is 4. Only this first draw is pinned; the other four are free.
    EXPECT_TRUE(vTen[4].m_bSelected);
    EXPECT_EQ(reporter.LogText(), ""); // the selection line goes to the console only
    // The reporter has gathered the lines of all the calls above, so the text is searched for and
    // not compared whole.
    EXPECT_NE(reporter.ConsoleText().find("Select 5 proteins for training detectability model\n"), std::string::npos);
}

// Compares runs with one and three threads against coverages worked out while the data is built.
// The rankings have no expected values of their own: those of one thread serve as the reference
// for three.
TEST(RankProteins, ThreadsGiveTheCoveragesRankingsAndWarningsOfOneThread)
{
    // Protein i has 60 + i % 40 residues and peptides at known places, so its coverage is known; every
    // 50th protein has a peptide it does not hold (a warning, and the marking stops there).
    std::vector<CProtein> vProteins;
    std::vector<CPeptide> vPeptides;
    std::vector<double> vExpectedCoverage;
    // The tail " in 0" is only a placeholder, cut off again once the loop has added the other
    // warnings.
    std::string strExpected = "Cannot find protein NOPE in 0\n";
    vPeptides.push_back(MakePeptide("NOPE", "AAK"));
    for (int i = 0; i < 500; ++i) {
        const std::string strName = "P" + std::to_string(i);
        // Lengths run from 60 to 99, so the pieces cut below, which end at residue 44 at the
        // latest, fit into every sequence.
        const size_t iLength = static_cast<size_t>(60 + i % 40);
        std::string strSequence(iLength, 'G');
        for (size_t k = 0; k < iLength; k += 7) {
            // Every seventh residue becomes one of A to E, shifted by i, and the rest stay G. No
            // sequence holds a W, so WWW is never found.
            strSequence[k] = static_cast<char>('A' + (k / 7 + static_cast<size_t>(i)) % 5);
        }
        // Only 17 different counts for 500 proteins make many ties, so the comparison of the
        // rankings also covers the order of equal keys.
        vProteins.push_back(MakeProtein(strName, strSequence, i % 17));
        // Residues 10..19 and 15..29 (overlapping): 20 residues covered.
        vPeptides.push_back(MakePeptide(strName, strSequence.substr(10, 10)));
        vPeptides.push_back(MakePeptide(strName, strSequence.substr(15, 15)));
        size_t iCovered = 20;
        if (i % 50 == 3) {
            vPeptides.push_back(MakePeptide(strName, "WWW"));
            vPeptides.push_back(MakePeptide(strName, strSequence.substr(40, 5))); // after the stop: not marked
            strExpected += "Warning:\tCannot find peptide WWW in protein " + strName + "'s sequence\n";
        } else if (i % 2 == 0) {
            vPeptides.push_back(MakePeptide(strName, strSequence.substr(40, 5)));
            // The same five residues also stand at 5..9, which is clear of 10..29 as well, so
            // marking one occurrence adds exactly five. Marking every occurrence would add more
            // and break the expected value.
            iCovered += 5;
        }
        // Protein 0 has 25 of 60 residues, protein 3 has 20 of 63. The quotient is formed from
        // whole counts, which lets the check below ask for exact equality.
        vExpectedCoverage.push_back(static_cast<double>(iCovered) / static_cast<double>(iLength));
    }
    // Takes out six characters, the newline among them, and puts the newline back.
    strExpected.replace(strExpected.find(" in 0\n"), 6, "\n");

    std::vector<int> vCountRanking1;
    std::vector<int> vCoverageRanking1;
    // One thread has to come first, since its rankings are stored for the comparison with three.
    for (const int iThreadNum : {1, 3}) {
        CRecordingReporter reporter;
        // RankProteins writes the coverages into the proteins, so each thread count starts from a
        // fresh copy.
        std::vector<CProtein> vRanked = vProteins;
        std::vector<int> vCountRanking;
        std::vector<int> vCoverageRanking;
        RankProteins(vRanked, vPeptides, vCountRanking, vCoverageRanking, iThreadNum, reporter);
        // The warnings must come in protein order for three threads too, whichever thread finishes
        // first.
        EXPECT_EQ(reporter.ConsoleText(), strExpected) << iThreadNum << " threads";
        for (size_t i = 0; i < vRanked.size(); ++i) {
            ASSERT_EQ(vRanked[i].m_dSequenceCoverage, vExpectedCoverage[i]) << i << ", " << iThreadNum << " threads";
        }
        if (iThreadNum == 1) {
            vCountRanking1 = vCountRanking;
            vCoverageRanking1 = vCoverageRanking;
        } else {
            EXPECT_EQ(vCountRanking, vCountRanking1);
            EXPECT_EQ(vCoverageRanking, vCoverageRanking1);
        }
    }
}

TEST(RankProteins, WarningsGoToTheReporterGiven)
{
    // The look-up warnings come first (peptide order), then the coverage ones (protein order); the
    // process's console and log hear nothing.
    const std::vector<CProtein> vProteins = {MakeProtein("P1", "AAAK", 2), MakeProtein("P2", "CCCK", 1)};
    const std::vector<CPeptide> vPeptides = {MakePeptide("P2", "WWW"), MakePeptide("P9", "XK"), MakePeptide("P1", "AAAK")};
    for (const int iThreadNum : {1, 3}) {
        // Listens to the process's own console and log, while the messages are expected in the
        // recording reporter. A warning sent past the given reporter would show up here.
        CCapture capture;
        CRecordingReporter reporter;
        std::vector<CProtein> vRanked = vProteins;
        std::vector<int> vCountRanking;
        std::vector<int> vCoverageRanking;
        RankProteins(vRanked, vPeptides, vCountRanking, vCoverageRanking, iThreadNum, reporter);
        EXPECT_EQ(reporter.ConsoleText(), "Cannot find protein P9\n"
                                          "Warning:\tCannot find peptide WWW in protein P2's sequence\n")
            << iThreadNum << " threads";
        EXPECT_EQ(reporter.LogText(), reporter.ConsoleText());
        EXPECT_EQ(capture.Console(), "");
        EXPECT_EQ(capture.Log(), "");
        EXPECT_EQ(vRanked[0].m_dSequenceCoverage, 1.0);
        // WWW is not in CCCK, so nothing is marked and the coverage stays 0.
        EXPECT_EQ(vRanked[1].m_dSequenceCoverage, 0.0);
    }
}
