// Result files that one part of the program writes and another reads back: the reader must take
// what the writer writes, and refuse a table whose columns are not the ones it reads.
#include <gtest/gtest.h>

#include <sstream>

#include "detectability/model/ScoreTable.h"
#include "features/FeatureNames.h"
#include "results/QcInputs.h"
#include "results/OutputCatalogue.h"
#include "results/ResultFiles.h"
#include "results/RunLogLines.h"
#include "results/RunTables.h"
#include "selection/ProteinFilter.h"
#include "tests/TestSupport.h"

using namespace testsupport;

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
    second.m_dSequenceCoverage = 1.0 / 3.0;
    {
        CCapture capture;
        CConsoleLogReporter reporter;
        SaveProteinGroups(dir.File("AllIdentProteins.txt"), {first, second}, reporter);
    }
    std::istringstream iss(ReadFile(dir.File("AllIdentProteins.txt")));
    std::vector<CProteinRow> vRows;
    const std::string strReason = RefusalOf([&] { vRows = ReadProteinTable(iss); });
    ASSERT_EQ(strReason, "");
    ASSERT_EQ(vRows.size(), 2u);
    EXPECT_EQ(vRows[0].m_strName, "sp|P1|A");
    EXPECT_EQ(vRows[0].m_dSpectralCount, 12.0);
    EXPECT_EQ(vRows[0].m_dCoverage, 0.25);
    EXPECT_EQ(vRows[1].m_strName, "sp|P2|B");
    EXPECT_EQ(vRows[1].m_dSpectralCount, 3.0);
    // Written with six significant digits.
    EXPECT_EQ(vRows[1].m_dCoverage, 0.333333);
}

TEST(ResultTables, TheReportReadsTheScoreTableTheTrainerWrites)
{
    std::ostringstream oss;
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
    for (size_t i = 0; i < vRows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vRows[i].m_strProtein, aExpected[i].pProtein);
        EXPECT_EQ(vRows[i].m_strPeptide, aExpected[i].pPeptide);
        EXPECT_EQ(vRows[i].m_bIdentified, aExpected[i].bIdentified);
        EXPECT_EQ(vRows[i].m_bInTrainingSet, aExpected[i].bInTrainingSet);
        EXPECT_EQ(vRows[i].m_dScore, aExpected[i].dScore);
    }
}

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

TEST(ResultTables, LeadingHeaderColumns)
{
    EXPECT_EQ(LeadingHeaderColumns("a\tb\tc", 2), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(LeadingHeaderColumns("a\tb\tc", 3), (std::vector<std::string>{"a", "b", "c"}));
    // Asking for more columns than the header has gives the header's.
    EXPECT_EQ(LeadingHeaderColumns("a\tb", 5), (std::vector<std::string>{"a", "b"}));
}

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

TEST(ResultTables, TheRunLogNamesTheResultDirectoryBeforeTheProteinTable)
{
    // The directory as written in the parameter file, whatever it holds.
    std::istringstream iss("Save identified protein groups into my run/AllIdentProteins.txt\n"
                           "Save identified protein groups into my run/RemainIdentProteins.txt\n");
    EXPECT_EQ(ParseRunLog(iss).m_strResultPathAsWritten, "my run");
}

namespace {

// A names file of a run: the names with every index mean named by the accession strAccession.
std::string NamesText(const std::string& strAccession)
{
    std::vector<std::string> vIds(CFeatureCalculator::kAAIndexNum, strAccession);
    std::string strText;
    for (const std::string& strName : DetectabilityValueNames(vIds)) {
        strText += strName + "\n";
    }
    return strText;
}

} // namespace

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
    WriteFile(dir.File("short/" + strFile), "peptide_length\npeptide_inner_KR_count\n");

    const std::vector<std::string> vNamed = ReadRunValueNames(dir.File("named"));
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
    EXPECT_EQ(ReadRunsValueNames({dir.File("named"), dir.File("named")}), vNamed);
    EXPECT_EQ(ReadRunsValueNames({dir.File("unnamed")}), vUnnamed);
    EXPECT_THROW(ReadRunsValueNames({dir.File("named"), dir.File("unnamed"), dir.File("other")}), CDetectabilityError);
}

TEST(ResultTables, EveryCountLineTheRunLogsIsReadBackIntoItsOwnCount)
{
    // Each count line as the stages write it, with a count of its own; "Get N cleavage sites" and
    // "Get N likely missing cut cleavage sites" share their start and end, and must not be confused.
    const struct {
        const CLogCountLine& line;
        long long iCount;
        long long CRunLogCounts::*pCount;
    } aLines[] = {
        {runlog::kGroupUniquePeptides, 101, &CRunLogCounts::m_iGroupUniquePeptides},
        {runlog::kProteinGroups, 102, &CRunLogCounts::m_iProteinGroups},
        {runlog::kProteinsWithSequence, 103, &CRunLogCounts::m_iProteinsWithSequence},
        {runlog::kKeptProteins, 104, &CRunLogCounts::m_iKeptProteins},
        {runlog::kMissedSites, 106, &CRunLogCounts::m_iMissedSites},
        {runlog::kCleavageSites, 105, &CRunLogCounts::m_iCleavageSites},
        {runlog::kDigestedPeptides, 107, &CRunLogCounts::m_iDigestedPeptides},
        {runlog::kHighPeptides, 108, &CRunLogCounts::m_iHighPeptides},
        {runlog::kLowPeptides, 109, &CRunLogCounts::m_iLowPeptides},
    };
    std::string strLog = std::string(runlog::kPeptideTablePrefix) + "identification/peptides.txt\n";
    for (const auto& l : aLines) {
        strLog += l.line.Text(l.iCount);
    }
    strLog += std::string(runlog::kIdentifiedProteinsPrefix) + "out/AllIdentProteins.txt\n";
    std::istringstream iss(strLog);
    const CRunLogCounts counts = ParseRunLog(iss);
    for (const auto& l : aLines) {
        EXPECT_EQ(counts.*l.pCount, l.iCount) << l.line.m_pSuffix;
    }
    EXPECT_EQ(counts.m_strPeptideTablePath, "identification/peptides.txt");
    EXPECT_EQ(counts.m_strResultPathAsWritten, "out");
    // The texts themselves: the lines the run's log has always held.
    EXPECT_EQ(runlog::kGroupUniquePeptides.Text(7), "\tLoaded 7 group unique peptides.\n");
    EXPECT_EQ(runlog::kKeptProteins.Text(0), "After deleting low abundance proteins, leave 0 proteins\n");
}

#include <cmath>

#include "results/RetentionTimes.h"

TEST(ResultTables, RetentionTimesReadBackExactly)
{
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
    EXPECT_EQ(os.str(), std::string(kRetentionTimesHeader) + "\nPEPTIDEK\tPEPTIDEK\t2\trun1\t0.30000000000000004\t\n"
                                                             "ACDK\tAC(UniMod:4)DK\t0\trun 2\t61.25\t-12.5\n");
    std::istringstream is(os.str());
    std::vector<CRetentionObservation> vRead = ReadRetentionTimes(is, "ident/retentionTimes.txt");
    ASSERT_EQ(vRead.size(), 2u);
    EXPECT_EQ(vRead[0].m_dRetentionTime, 0.1 + 0.2);
    EXPECT_TRUE(std::isnan(vRead[0].m_dIRT));
    EXPECT_EQ(vRead[1].m_strModifiedSequence, "AC(UniMod:4)DK");
    EXPECT_EQ(vRead[1].m_iCharge, 0);
    EXPECT_EQ(vRead[1].m_strRun, "run 2");
    EXPECT_EQ(vRead[1].m_dIRT, -12.5);
}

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
            ADD_FAILURE() << "accepted: " << c.m_strText;
        } catch (const CError& error) {
            EXPECT_NE(std::string(error.what()).find(c.m_strExpected), std::string::npos) << error.what();
        }
    }
}
