// Result files that one part of the program writes and another reads back: the reader must take
// what the writer writes, and refuse a table whose columns are not the ones it reads.
#include <gtest/gtest.h>

#include <sstream>

#include "detectability/model/ScoreTable.h"
#include "features/FeatureNames.h"
#include "input/Protein.h"
#include "results/InputFiles.h"
#include "results/QcInputs.h"
#include "results/OutputCatalogue.h"
#include "results/ResultFiles.h"
#include "results/StageCounts.h"
#include "results/DetectabilityTableReader.h"
#include "selection/ProteinFilter.h"
#include "tests/TestSupport.h"

using namespace testsupport;

// Sends two proteins through SaveProteinGroups to a real file and hands that file's text to
// ReadProteinTable, so both ends of the format are checked against each other rather than against
// a header copied into the test. The rows must come back in the order written.
TEST(ResultTables, TheReportReadsTheProteinTableTheRunWrites)
{
    CTempDir dir;
    CProtein first;
    first.m_strProteinName = "sp|P1|A";
    first.m_iUniquePepNum = 4;
    first.m_iSharedPepNum = 1;
    first.m_iSpectralCount = 12;
    first.m_dSequenceCoverage = 0.25;
    CProtein second;
    second.m_strProteinName = "sp|P2|B";
    second.m_iSpectralCount = 3;
    // One third has no finite decimal form, so this row shows the rounding of the written table:
    // 0.25 returns unchanged, 1/3 returns as 0.333333. The exact comparison below depends on that
    // precision, and a change to it in the writer fails here.
    second.m_dSequenceCoverage = 1.0 / 3.0;
    {
        CCapture capture;
        CConsoleLogReporter reporter;
        SaveProteinGroups(dir.File("AllIdentProteins.txt"), {first, second}, reporter);
    }
    std::istringstream iss(ReadFile(dir.File("AllIdentProteins.txt")));
    std::vector<CProteinRow> vRows;
    // RefusalOf gives the reason as text, empty when nothing was thrown. Comparing it with ""
    // makes a failed read print why the table was refused.
    const std::string strReason = RefusalOf([&] { vRows = ReadProteinTable(iss); });
    ASSERT_EQ(strReason, "");
    // The size must be asserted, not merely expected: the lines below index both rows.
    ASSERT_EQ(vRows.size(), 2u);
    EXPECT_EQ(vRows[0].m_strName, "sp|P1|A");
    EXPECT_EQ(vRows[0].m_dSpectralCount, 12.0);
    EXPECT_EQ(vRows[0].m_dCoverage, 0.25);
    EXPECT_EQ(vRows[1].m_strName, "sp|P2|B");
    EXPECT_EQ(vRows[1].m_dSpectralCount, 3.0);
    // Written with six significant digits.
    EXPECT_EQ(vRows[1].m_dCoverage, 0.333333);
}

// Passes three peptides through WriteScoreTable and ReadDetectabilityScores in memory. P1 stands
// in the first and third rows with P2 between, so a reader or writer that grouped rows by protein
// would break the expected order.
TEST(ResultTables, TheReportReadsTheScoreTableTheTrainerWrites)
{
    std::ostringstream oss;
    // The two flag columns differ, {1, 0, 0} for identified and {0, 1, 0} for in the training set,
    // so swapping them between writer and reader would show in the first two rows. The scores
    // 0.75, 0.5 and 0.125 are exact in binary and in short decimals, which allows comparing them
    // with plain equality.
    WriteScoreTable(oss, {"P1", "P2", "P1"}, {"AK", "CK", "DK"}, {1, 0, 0}, {0, 1, 0}, {0.75, 0.5, 0.125}, {0, 0, 0});
    std::istringstream iss(oss.str());
    std::vector<CDetectabilityScore> vRows;
    const std::string strReason = RefusalOf([&] { vRows = ReadDetectabilityScores(iss); });
    ASSERT_EQ(strReason, "");
    ASSERT_EQ(vRows.size(), 3u);
    const struct {
        const char* pProtein;
        const char* pPeptide;
        bool bIdentified;
        bool bInTrainingSet;
        double dScore;
    } aExpected[] = {{"P1", "AK", true, false, 0.75}, {"P2", "CK", false, true, 0.5}, {"P1", "DK", false, false, 0.125}};
    // The assertion on three rows above keeps aExpected[i] within its bounds.
    for (size_t i = 0; i < vRows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vRows[i].m_strProtein, aExpected[i].pProtein);
        EXPECT_EQ(vRows[i].m_strPeptide, aExpected[i].pPeptide);
        EXPECT_EQ(vRows[i].m_bIdentified, aExpected[i].bIdentified);
        EXPECT_EQ(vRows[i].m_bInTrainingSet, aExpected[i].bInTrainingSet);
        EXPECT_EQ(vRows[i].m_dScore, aExpected[i].dScore);
    }
}

// Runs small hand-written tables through three readers and compares the whole refusal text, so a
// change of wording in a reader must be made here too. Columns are checked by place, counted from
// 1: "Label, Fold, Score" is refused at place 2 although every needed column is present.
TEST(ResultTables, ReadersCheckTheLeadingColumnsOfTheHeader)
{
    enum class ETable { Proteins, CrossValidation, Scores };
    const struct {
        ETable eTable;
        const char* pText;
        const char* pReason; // empty: the table is read
    } aCases[] = {
        {ETable::Proteins,
         "Protein ID\tNumber of Group unique peptides\tNumber of Group shared peptides\tSC\tSequence "
         "Coverage\nP\t1\t0\t2\t0.5\n",
         ""},
        // A column the reader does not use may follow.
        {ETable::Proteins,
         "Protein ID\tNumber of Group unique peptides\tNumber of Group shared peptides\tSC\tSequence Coverage\tNote\n", ""},
        {ETable::Proteins, "Protein ID\tNumber of Group unique peptides\tNumber of Group shared peptides\tSC\n",
         "the header does not start with the column Sequence Coverage in place 5"},
        {ETable::CrossValidation, "Label\tScore\tFold\n1\t0.9\t2\n", ""},
        {ETable::CrossValidation, "Label\tFold\tScore\n", "the header does not start with the column Score in place 2"},
        {ETable::Scores, "Protein\tPeptide\tIdentified\tInTrainingSet\tScore\tRank\nP\tAK\t1\t0\t0.5\t1\n", ""},
        // A table written before the ranks were added is still read.
        {ETable::Scores, "Protein\tPeptide\tIdentified\tInTrainingSet\tScore\nP\tAK\t1\t0\t0.5\n", ""},
        {ETable::Scores, "Protein\tPeptide\tIdentified\tScore\n",
         "the header does not start with the column InTrainingSet in place 4"},
        {ETable::Scores, "", "the file is empty"},
        // A table cut while it was copied: its last row lost fields and its line feed.
        {ETable::Scores, "Protein\tPeptide\tIdentified\tInTrainingSet\tScore\tRank\nP\tAK\t1\t0\t0.5\t1\nP\tAKR\t1",
         "line 3: the row has 3 fields where the header has 6 and no line feed ends it: the file is cut short"},
        {ETable::Proteins,
         "Protein ID\tNumber of Group unique peptides\tNumber of Group shared peptides\tSC\tSequence "
         "Coverage\nP\t1\t0\t2\t0.5\tx\n",
         "line 2: the row has 6 fields where the header has 5: the row is damaged or a field holds an unquoted separator"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pText);
        std::istringstream iss(c.pText);
        std::string strReason;
        // The rows are thrown away here; only whether the reader refuses, and with which words,
        // matters in this test.
        switch (c.eTable) {
        case ETable::Proteins:
            strReason = RefusalOf([&] { ReadProteinTable(iss); });
            break;
        case ETable::CrossValidation:
            strReason = RefusalOf([&] { ReadCrossValidation(iss); });
            break;
        case ETable::Scores:
            strReason = RefusalOf([&] { ReadDetectabilityScores(iss); });
            break;
        }
        // A table read throws nothing; a refused one throws its reason.
        EXPECT_EQ(strReason, c.pReason);
    }
}

// The count is an upper limit: asking for 2 of three columns drops "c", asking for 3 takes them
// all.
TEST(ResultTables, LeadingHeaderColumns)
{
    EXPECT_EQ(LeadingHeaderColumns("a\tb\tc", 2), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(LeadingHeaderColumns("a\tb\tc", 3), (std::vector<std::string>{"a", "b", "c"}));
    // Asking for more columns than the header has gives the header's.
    EXPECT_EQ(LeadingHeaderColumns("a\tb", 5), (std::vector<std::string>{"a", "b"}));
}

// Both ends of the name count. The notes file begins like a run's section but lacks the _mqc
// ending, and the "my_" file has the ending but not the start, so a search for the text anywhere
// in the name would wrongly accept it.
TEST(ResultTables, TheRunsOwnMultiQcSectionsAreToldFromTheTools)
{
    const struct {
        const char* pName;
        bool bRunsOwn;
    } aCases[] = {
        {"orvan_run_funnel_mqc.json", true},
        {"orvan_run_stats_mqc.yaml", true},
        {"orvan_protein_filter_mqc.json", true},
        // The trainers' and the panel's sections outlive a new run.
        {"orvan_cleavage_scores_mqc.json", false},
        {"orvan_assay_panel_mqc.json", false},
        // Files of other kinds with the same start.
        {"orvan_run_notes.txt", false},
        {"my_orvan_run_funnel_mqc.json", false},
    };
    for (const auto& c : aCases) {
        EXPECT_EQ(IsRunMultiQcFile(c.pName), c.bRunsOwn) << c.pName;
    }
}

namespace {

// A names file of a run: the names with every index mean named by the accession strAccession.
std::string NamesText(const std::string& strAccession)
{
    // Every index gets the same accession, so one short string is enough to make two runs' names
    // files differ throughout their index means.
    std::vector<std::string> vIds(CFeatureCalculator::kAAIndexNum, strAccession);
    std::string strText;
    // The names come from DetectabilityValueNames itself, one to a line, so the file's length and
    // order follow the program's own list when that list changes.
    for (const std::string& strName : DetectabilityValueNames(vIds)) {
        strText += strName + "\n";
    }
    return strText;
}

} // namespace

// Four folders cover the states a run can be in: names under one accession, names under another,
// no names file at all, and a file with too few names. ReadRunValueNames is tried on single runs
// first, then ReadRunsValueNames on several together.
TEST(RunValueNames, ComeFromTheRunsNamesFile)
{
    CTempDir dir;
    const std::string strFile = OutputFileName(EOutputFile::DetectabilityFeatureNames);
    std::filesystem::create_directories(dir.Path() / "named");
    std::filesystem::create_directories(dir.Path() / "other");
    std::filesystem::create_directories(dir.Path() / "unnamed");
    std::filesystem::create_directories(dir.Path() / "short");
    WriteFile(dir.File("named/" + strFile), NamesText("ABCD010101"));
    WriteFile(dir.File("other/" + strFile), NamesText("WXYZ999999"));
    // Two names instead of the kDetectabilityRowValueNum a run needs. Unlike an absent file, which
    // falls back to row names, an incomplete one must be refused.
    WriteFile(dir.File("short/" + strFile), "peptide_length\npeptide_inner_KR_count\n");

    const std::vector<std::string> vNamed = ReadRunValueNames(dir.File("named"));
    // Guards the indexing by kPosAAIndexMeans on the next line.
    ASSERT_EQ(vNamed.size(), static_cast<size_t>(kDetectabilityRowValueNum));
    EXPECT_EQ(vNamed[CFeatureCalculator::kPosAAIndexMeans], "AAindex_ABCD010101_mean");
    // A run written without the file: its index means are named by their rows.
    const std::vector<std::string> vUnnamed = ReadRunValueNames(dir.File("unnamed"));
    ASSERT_EQ(vUnnamed.size(), static_cast<size_t>(kDetectabilityRowValueNum));
    EXPECT_EQ(vUnnamed[CFeatureCalculator::kPosAAIndexMeans], "AAindex_row1_mean");
    EXPECT_EQ(vUnnamed[kCleavageValueColumn], "cleavage_probability");
    EXPECT_THROW(ReadRunValueNames(dir.File("short")), CDetectabilityError);

    // Runs that a model pools: the named runs decide; runs named otherwise are refused.
    EXPECT_EQ(ReadRunsValueNames({dir.File("unnamed"), dir.File("named")}), vNamed);
    // Runs with equal names pool without complaint; only differing names are a conflict.
    EXPECT_EQ(ReadRunsValueNames({dir.File("named"), dir.File("named")}), vNamed);
    // With no named run in the pool the row names remain, the same result as reading that run
    // alone.
    EXPECT_EQ(ReadRunsValueNames({dir.File("unnamed")}), vUnnamed);
    // The conflict lies between the first and the last run, ABCD010101 against WXYZ999999. The
    // unnamed run between them must not hide it, as it would if only neighbours were compared.
    EXPECT_THROW(ReadRunsValueNames({dir.File("named"), dir.File("unnamed"), dir.File("other")}), CDetectabilityError);
}

// Writes the counts with StageCountsJson, sets them in a summary under kStageCountsKey and reads
// them with ReadStageCounts. It then reads a second summary from a run that ended early.
TEST(ResultTables, EveryStageCountTheSummaryHoldsIsReadBackIntoItsOwnCount)
{
    // Each count with a value of its own: two counts whose names or places were swapped between
    // the writer and the reader would show here.
    const struct {
        // A pointer to member lets one table drive both the filling and the checking. A new count
        // needs one more row here, with a value no other row uses.
        long long CStageCounts::*pCount;
        long long iCount;
    } aCounts[] = {
        {&CStageCounts::m_iGroupUniquePeptides, 101}, {&CStageCounts::m_iProteinGroups, 102},
        {&CStageCounts::m_iProteinsWithSequence, 103}, {&CStageCounts::m_iKeptProteins, 104},
        {&CStageCounts::m_iCleavageSites, 105},        {&CStageCounts::m_iMissedSites, 106},
        {&CStageCounts::m_iDigestedPeptides, 107},     {&CStageCounts::m_iHighPeptides, 108},
        {&CStageCounts::m_iLowPeptides, 109},
    };
    CStageCounts written;
    for (const auto& c : aCounts) {
        written.*c.pCount = c.iCount;
    }
    written.m_strPeptideTablePath = "identification/peptides.txt";
    written.m_iMinPeptideLength = 7;
    written.m_iMaxPeptideLength = 33;
    // The result directory sits beside the stage counts in the summary, not inside them; the
    // reader takes it from there into m_strResultPathAsWritten.
    nlohmann::ordered_json summary = {{"status", "completed"}, {"resultDirectory", "my run"}};
    summary[kStageCountsKey] = StageCountsJson(written);
    std::istringstream iss(summary.dump(2));
    CStageCounts read;
    ASSERT_TRUE(ReadStageCounts(iss, read));
    // The value is printed on failure because it identifies the count: 107, for example, is the
    // digested peptides.
    for (const auto& c : aCounts) {
        EXPECT_EQ(read.*c.pCount, c.iCount) << c.iCount;
    }
    EXPECT_EQ(read.m_strPeptideTablePath, "identification/peptides.txt");
    EXPECT_EQ(read.m_strResultPathAsWritten, "my run");
    EXPECT_EQ(read.m_iMinPeptideLength, 7);
    EXPECT_EQ(read.m_iMaxPeptideLength, 33);

    // A run that stopped after the cleavage training set reached no later count: those stay -1,
    // and a zero is a count like any other.
    CStageCounts early;
    early.m_iCleavageSites = 0;
    summary[kStageCountsKey] = StageCountsJson(early);
    std::istringstream issEarly(summary.dump());
    // The same object is read into again on purpose. It still holds 107 digested peptides, a
    // minimum length of 7 and a path from the first read, so the -1 and empty values below also
    // prove that ReadStageCounts clears what it was given.
    ASSERT_TRUE(ReadStageCounts(issEarly, read));
    EXPECT_EQ(read.m_iCleavageSites, 0);
    EXPECT_EQ(read.m_iDigestedPeptides, -1);
    EXPECT_EQ(read.m_iMinPeptideLength, -1);
    EXPECT_EQ(read.m_strPeptideTablePath, "");
}

// The round trip above would pass if writer and reader changed a key together. This fixed text
// would not, so it holds the key names steady for scripts that use them.
TEST(ResultTables, StageCountsAreReadFromTheSummaryAsWrittenAndRefusedWhereAbsent)
{
    // The key's layout, written out by hand as a user's script reads it.
    std::istringstream issSummary(R"({"status": "completed", "resultDirectory": "../res",
        "counts": {"digestedPeptides": 999},
        "stageCounts": {"peptideTable": "ident/Peptides.txt", "groupUniquePeptides": 7, "proteinGroups": 4,
            "proteinsWithSequence": 4, "proteinsKept": 2, "missedSites": 3, "cleavageSites": 11,
            "digestedPeptides": 5, "highDetectabilityPeptides": 1, "lowDetectabilityPeptides": 0,
            "digestedPeptideLengths": {"min": 6, "max": 40}}})");
    CStageCounts counts;
    ASSERT_TRUE(ReadStageCounts(issSummary, counts));
    EXPECT_EQ(counts.m_strPeptideTablePath, "ident/Peptides.txt");
    EXPECT_EQ(counts.m_strResultPathAsWritten, "../res");
    EXPECT_EQ(counts.m_iGroupUniquePeptides, 7);
    EXPECT_EQ(counts.m_iProteinGroups, 4);
    EXPECT_EQ(counts.m_iProteinsWithSequence, 4);
    EXPECT_EQ(counts.m_iKeptProteins, 2);
    EXPECT_EQ(counts.m_iMissedSites, 3);
    EXPECT_EQ(counts.m_iCleavageSites, 11);
    // The summary's older "counts" key is not where the stage counts come from.
    EXPECT_EQ(counts.m_iDigestedPeptides, 5);
    EXPECT_EQ(counts.m_iHighPeptides, 1);
    EXPECT_EQ(counts.m_iLowPeptides, 0);
    EXPECT_EQ(counts.m_iMinPeptideLength, 6);
    EXPECT_EQ(counts.m_iMaxPeptideLength, 40);

    // Summaries without the counts: an older version's, one cut short, and values of another kind.
    const struct {
        // bRead tells whether stage counts were found, not whether each was usable. In the last
        // case the key is an object, so the read succeeds, yet "5" as a string, -2 and 1.5 are
        // each left at -1 rather than converted or rounded.
        const char* pName;
        const char* pText;
        bool bRead;
    } aCases[] = {
        {"older version", R"({"status": "completed", "counts": {"digestedPeptides": 5}})", false},
        {"cut short", R"({"status": "completed", "stageCounts": {"digestedPeptides": 5)", false},
        {"no object", "[1, 2]", false},
        {"counts of another kind", R"({"stageCounts": {"digestedPeptides": "5", "proteinsKept": -2, "proteinGroups": 1.5}})",
         true},
    };
    for (const auto& c : aCases) {
        std::istringstream iss(c.pText);
        CStageCounts other;
        // Starts from a value that must not survive: after a failed read too, the caller finds -1
        // and not a leftover 12.
        other.m_iDigestedPeptides = 12;
        EXPECT_EQ(ReadStageCounts(iss, other), c.bRead) << c.pName;
        EXPECT_EQ(other.m_iDigestedPeptides, -1) << c.pName;
        EXPECT_EQ(other.m_iKeptProteins, -1) << c.pName;
        EXPECT_EQ(other.m_iProteinGroups, -1) << c.pName;
    }
}

#include <cmath>

#include "results/RetentionTimes.h"

TEST(ResultTables, RetentionTimesReadBackExactly)
{
    // Each row leaves something unset: the first its iRT, the second its charge. The expected text
    // shows how these are written, an empty last field after the tab and a 0.
    std::vector<CRetentionObservation> vRows(2);
    vRows[0].m_strSequence = "PEPTIDEK";
    vRows[0].m_strModifiedSequence = "PEPTIDEK";
    vRows[0].m_iCharge = 2;
    vRows[0].m_strRun = "run1";
    vRows[0].m_dRetentionTime = 0.1 + 0.2; // not a short decimal: must survive the round trip bit for bit
    vRows[1].m_strSequence = "ACDK";
    vRows[1].m_strModifiedSequence = "AC(UniMod:4)DK";
    vRows[1].m_strRun = "run 2";
    vRows[1].m_dRetentionTime = 61.25;
    vRows[1].m_dIRT = -12.5;
    std::ostringstream os;
    WriteRetentionTimes(os, vRows);
    // The time 0.1 + 0.2 needs 17 significant digits to be restored, while 61.25 stays short:
    // digits are written as needed, not padded to a fixed width.
    EXPECT_EQ(os.str(), std::string(kRetentionTimesHeader) + "\nPEPTIDEK\tPEPTIDEK\t2\trun1\t0.30000000000000004\t\n"
                                                             "ACDK\tAC(UniMod:4)DK\t0\trun 2\t61.25\t-12.5\n");
    std::istringstream is(os.str());
    std::vector<CRetentionObservation> vRead = ReadRetentionTimes(is, "ident/retentionTimes.txt");
    ASSERT_EQ(vRead.size(), 2u);
    EXPECT_EQ(vRead[0].m_dRetentionTime, 0.1 + 0.2);
    // A missing iRT comes back as NaN, which is unequal even to itself, so it has to be tested
    // with isnan and not by comparison.
    EXPECT_TRUE(std::isnan(vRead[0].m_dIRT));
    EXPECT_EQ(vRead[1].m_strModifiedSequence, "AC(UniMod:4)DK");
    EXPECT_EQ(vRead[1].m_iCharge, 0);
    EXPECT_EQ(vRead[1].m_strRun, "run 2");
    EXPECT_EQ(vRead[1].m_dIRT, -12.5);
}

// Each refusal must give the file name passed to the reader and the line, so that a user can find
// the row.
TEST(ResultTables, RetentionTimesRefuseDamagedRowsWithTheirLine)
{
    const std::string strHeader = std::string(kRetentionTimesHeader) + "\n";
    const struct {
        std::string m_strText;
        std::string m_strExpected;
    } aCases[] = {
        {"Sequence\tCharge\n", "t.txt line 1: the header is not"},
        {strHeader + "PEPK\t\t2\tr\t1.5\t\n\nPEPK\t\t2\tr\n", "t.txt line 4: it has 4 fields, not 6"},
        {strHeader + "PEPK\t\t2\tr\tearly\t\n", "t.txt line 2: the retention time \"early\" is not a number"},
        {strHeader + "PEPK\t\t2.5\tr\t1\t\n", "t.txt line 2: the charge \"2.5\" is not a whole number"},
        {strHeader + "PEPK\t\t2\tr\t1\tnan\n", "t.txt line 2: the iRT \"nan\" is not a number"},
    };
    for (const auto& c : aCases) {
        std::istringstream is(c.m_strText);
        try {
            ReadRetentionTimes(is, "t.txt");
            // Reached only if the reader threw nothing; without it, accepting a damaged table
            // would pass unnoticed.
            ADD_FAILURE() << "accepted: " << c.m_strText;
        } catch (const CError& error) {
            // Only part of the message is compared, so text after it, such as what the header
            // should have been, may change freely.
            EXPECT_NE(std::string(error.what()).find(c.m_strExpected), std::string::npos) << error.what();
        }
    }
}
