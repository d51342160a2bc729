/*
 * Feeds small tables, FASTA texts and temporary files to the input readers and output writers,
 * then checks the records they build, the files they write and the exact text they report. A
 * CCapture collects what reaches the console and the log, while a CRecordingReporter keeps each
 * line with its kind, so a test can tell a report from a diagnostic. Fatal input is checked
 * through StatusOf, which yields the status a call ends with, or kNoEnd when it returns normally.
 * Expected texts are compared byte for byte, so tabs, full stops and line feeds in the messages
 * are part of what is fixed here. The two large table tests repeat the same input with one and
 * three threads and demand identical results.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "common/Error.h"
#include "input/ExperimentalDesign.h"
#include "input/FastaReader.h"
#include "results/InputFiles.h"
#include "input/PeptideTable.h"
#include "input/ProteinGroups.h"
#include "tests/TestSupport.h"
#include "input/Records.h"

using namespace testsupport;

// The map goes from column name to zero-based position. Other readers look their columns up by
// name, so these positions decide which field of a row they take.
TEST(ReadHeaderColumns, PositionsFirstNameWinsAndTheLineFeedIsRequired)
{
    CCapture capture;
    CColumnMap map;
    ReadHeaderColumns("Sequence\tid\tSequence\tLast\n", map);
    // "Sequence" stands at 0 and 2 and keeps 0. The repeated name still takes up a position, which
    // is why "Last" is at 3 and not at 2.
    EXPECT_EQ(map, (CColumnMap{{"Sequence", 0}, {"id", 1}, {"Last", 3}}));
    CColumnMap empty;
    // A bare line feed is a header with one column whose name is empty, so the map holds one entry
    // rather than none.
    ReadHeaderColumns("\n", empty);
    EXPECT_EQ(empty, (CColumnMap{{"", 0}}));

    CColumnMap broken;
    // Without the closing line feed the call ends with status 1. The message names
    // proteinGroups.txt whatever table the header came from, and console and log receive the same
    // text.
    EXPECT_EQ(StatusOf([&] { ReadHeaderColumns("Sequence\tid", broken); }), 1);
    EXPECT_EQ(capture.Console(), "Error:\tThe format of proteinGroups.txt  is wrong.\n");
    EXPECT_EQ(capture.Log(), "Error:\tThe format of proteinGroups.txt  is wrong.\n");
}

TEST(ExperimentalDesign, DistinctExperimentsInByteOrder)
{
    CCapture capture;
    CConsoleLogReporter reporter;
    CExperimentalDesign design;
    // CR LF header, LF rows, a repeated experiment, an empty experiment name, a blank line, a short row.
    std::istringstream iss("Name\tExperiment\tExperiment\r\nf1\tB2\tX\nf2\tB10\nf3\tB2\n\nf4\t\nshort\n");
    // Rows need only reach the Experiment column at position 1, so two fields are enough although
    // the header has three. The row "f4" followed by a tab has an empty second field, which counts
    // as an experiment named "".
    ReadExperimentalDesignStream(design, iss, "design.txt", reporter);
    EXPECT_EQ(design.m_iExperimentNum, 3);
    // The first Experiment column wins, so the "X" of the second one appears nowhere. B2 occurs
    // twice and is counted once, and B10 sorts before B2 because the byte '1' is smaller than '2'.
    const std::map<std::string, std::string> expected = {
        {"", "Intensity "}, {"B10", "Intensity B10"}, {"B2", "Intensity B2"}};
    EXPECT_EQ(design.m_mapIntensityColumns, expected);
    EXPECT_EQ(capture.Console(),
              "Warning:\tSkipped line 7 of design.txt: it has 1 fields, fewer than the columns needed.\n");
}

TEST(ExperimentalDesign, Failures)
{
    CCapture capture;
    CConsoleLogReporter reporter;
    CExperimentalDesign design;
    // A header that ends without a line feed is accepted here, unlike in ReadHeaderColumns, and
    // simply gives a design without experiments.
    std::istringstream headerOnly("Name\tExperiment");
    ReadExperimentalDesignStream(design, headerOnly, "d", reporter);
    EXPECT_EQ(design.m_iExperimentNum, 0);
    EXPECT_TRUE(design.m_mapIntensityColumns.empty());

    // Column names are matched with their case, so "experiment" does not stand in for "Experiment"
    // and the read ends with status -1.
    std::istringstream noColumn("Name\texperiment\nf1\tA\n");
    EXPECT_EQ(StatusOf([&] { ReadExperimentalDesignStream(design, noColumn, "d", reporter); }), -1);
    EXPECT_EQ(capture.Console(), "Cannot find Experiment column in the experimentDesignTempate.txt\n");
}

TEST(ExperimentalDesign, MissingFile)
{
    CCapture capture;
    CConsoleLogReporter reporter;
    CExperimentalDesign design;
    // A design file that cannot be opened ends with status 2, whereas a missing peptide table ends
    // with 1. The log line carries an "Error:" prefix that the console line lacks.
    EXPECT_EQ(StatusOf([&] { ReadExperimentalDesign(design, "/no/such/design.txt", reporter); }), 2);
    EXPECT_EQ(capture.Console(), "Cannot open file /no/such/design.txt\n");
    EXPECT_EQ(capture.Log(), "Error:\tCannot open file /no/such/design.txt\n");
}

namespace {

// Rows below are written against this order of nine columns, so an added or moved column shifts
// the fields of every literal row. The intensity names must equal the values in TwoExperiments,
// since the reader looks those up in the header.
const char* kPeptideHeader =
    "Sequence\tProteins\tUnique (Groups)\tReverse\tPotential contaminant\tid\tIntensity A\tIntensity B\tMS/MS IDs\n";

// Builds by hand what the design reader would produce, with the experiment count kept equal to the
// number of map entries.
CExperimentalDesign TwoExperiments()
{
    CExperimentalDesign design;
    design.m_mapIntensityColumns = {{"A", "Intensity A"}, {"B", "Intensity B"}};
    design.m_iExperimentNum = 2;
    return design;
}

// With the flag and the prefix set, accessions starting with "CON__" are removed from a peptide.
// Tests that pass default parameters instead keep such accessions.
CBasicParameters ContaminantsRemoved()
{
    CBasicParameters parameters;
    parameters.m_bIfExistContaminantProtein = true;
    parameters.m_strPrefixOfContaminantProtein = "CON__";
    return parameters;
}

} // namespace

// Ten lines follow the header, one for each rule, and four of them become peptides: AAK, CCK, IIK
// and KKR, in table order.
TEST(GroupUniquePeptides, RowRules)
{
    const std::string strTable = std::string(kPeptideHeader) +
                                 "AAK\tP1;P2\tyes\t\t\t7\t1\t2\t10;11;12\r\n" // kept, 3 spectra
                                 "CCK\tCON__X;P3\t\t\t\t8\t\t\t1\n"           // contaminant accession dropped
                                 "DDK\tCON__X\tyes\t\t\t9\t\t\t1\n"           // only contaminants: gone silently
                                 "EEK\tP1\tno\t\t\t10\t\t\t1\n"               // shared between groups
                                 "FFK\tP1\tyes\t+\t\t11\t\t\t1\n"             // decoy
                                 "GGK\tP1\tyes\t\t+\t12\t\t\t1\n"             // flagged contaminant
                                 "\n"                                         // blank line
                                 "HHK\tP4\n"                                  // short row
                                 "IIK\tCON\tyes\t\t\t13\t\t\t\n"              // shorter than the prefix: stays
                                 "KKR\tP5\tyes\t\t\t14\t\t\t1;2";             // last row without line feed
    std::istringstream iss(strTable);
    CCapture capture;
    CConsoleLogReporter reporter;
    std::vector<CPeptide> vPeptides;
    // The argument before the reporter is the number of threads; one is enough for a table this
    // small.
    ReadGroupUniquePeptides(TwoExperiments(), ContaminantsRemoved(), iss, "pep.txt", vPeptides, 1, reporter);
    ASSERT_EQ(vPeptides.size(), 4u);
    EXPECT_EQ(vPeptides[0].m_strSequence, "AAK");
    // The first accession left after filtering becomes the protein name of the peptide, and the
    // full list stays beside it.
    EXPECT_EQ(vPeptides[0].m_strProteinName, "P1");
    EXPECT_EQ(vPeptides[0].m_vProteinNames, (std::vector<std::string>{"P1", "P2"}));
    // The spectral count is the number of entries between semicolons in "MS/MS IDs": "10;11;12"
    // gives 3, and the carriage return before the line feed adds nothing.
    EXPECT_EQ(vPeptides[0].m_iSpectralCount, 3);
    // CCK is kept with an empty "Unique (Groups)" field, while EEK with "no" is dropped. Its name
    // is P3 because CON__X is removed before the first accession is chosen.
    EXPECT_EQ(vPeptides[1].m_strProteinName, "P3");
    EXPECT_EQ(vPeptides[1].m_vProteinNames, (std::vector<std::string>{"P3"}));
    EXPECT_EQ(vPeptides[2].m_strSequence, "IIK");
    EXPECT_EQ(vPeptides[2].m_strProteinName, "CON");
    // An empty "MS/MS IDs" field counts as zero spectra, not as one empty entry, and the peptide
    // is still kept.
    EXPECT_EQ(vPeptides[2].m_iSpectralCount, 0);
    EXPECT_EQ(vPeptides[3].m_strSequence, "KKR");
    EXPECT_EQ(vPeptides[3].m_iSpectralCount, 2);
    EXPECT_EQ(capture.Console(), "Warning:\tSkipped line 9 of pep.txt: it has 2 fields, fewer than the columns needed.\n");
}

TEST(GroupUniquePeptides, PeptideWithoutProteinsWarns)
{
    std::istringstream iss(std::string(kPeptideHeader) + "AAK\t\tyes\t\t\t1\t\t\t1\n");
    CCapture capture;
    CConsoleLogReporter reporter;
    std::vector<CPeptide> vPeptides;
    ReadGroupUniquePeptides(TwoExperiments(), CBasicParameters(), iss, "p", vPeptides, 1, reporter);
    EXPECT_TRUE(vPeptides.empty());
    // An accession field that was empty from the start warns. In RowRules the peptide DDK loses
    // its only accession to the contaminant prefix and is dropped without this warning.
    EXPECT_EQ(capture.Console(), "Warning:\tPeptide AAK do not have corresponding proteins.\n");
    EXPECT_EQ(capture.Log(), capture.Console());
}

// Builds one header for each column, with just that column left out, and checks that the read ends
// with status 1 and the message belonging to it.
TEST(GroupUniquePeptides, EachMissingColumnHasItsMessage)
{
    const std::vector<std::string> vColumns = {
        "Sequence", "Proteins",    "Unique (Groups)", "Reverse",  "Potential contaminant",
        "id",       "Intensity A", "Intensity B",     "MS/MS IDs"};
    // Each value pairs the console text with a mark for the log. An empty mark means the log has
    // the same text behind "Error:" and a tab; "same" means both are equal, as for the intensity
    // columns, whose message already has the prefix and has no line feed. The "id" message alone
    // ends with a full stop before its line feed.
    const std::map<std::string, std::pair<std::string, std::string>> mapMessages = {
        {"Sequence", {"Cannot find the column \"Sequence\" in the peptides.txt\n", ""}},
        {"id", {"Cannot find the column \"id\" in the peptides.txt.\n", ""}},
        {"Proteins", {"Cannot find the column \"Proteins\" in the peptides.txt\n", ""}},
        {"Unique (Groups)", {"Cannot find the column \"Unique (Groups)\" in the peptides.txt\n", ""}},
        {"Reverse", {"Cannot find the column \"Reverse\" in the peptides.txt\n", ""}},
        {"Potential contaminant", {"Cannot find the column \"Potential contaminant\" in the peptides.txt\n", ""}},
        {"Intensity A", {"Error:\tCannot find the column \"Intensity A\" in the peptides.txt.", "same"}},
        {"Intensity B", {"Error:\tCannot find the column \"Intensity B\" in the peptides.txt.", "same"}},
        {"MS/MS IDs", {"Cannot find the column \"MS/MS IDs\" in the peptides.txt\n", ""}},
    };
    for (const std::string& strMissing : vColumns) {
        std::string strHeader;
        for (const std::string& strColumn : vColumns) {
            if (strColumn != strMissing) {
                // The tab goes in front of every name but the first one added. Leaving out
                // "Sequence" therefore does not produce a leading tab, which would be read as an
                // extra column with an empty name.
                strHeader += (strHeader.empty() ? "" : "\t") + strColumn;
            }
        }
        std::istringstream iss(strHeader + "\n");
        CCapture capture;
        CConsoleLogReporter reporter;
        std::vector<CPeptide> vPeptides;
        EXPECT_EQ(StatusOf([&] {
                      ReadGroupUniquePeptides(TwoExperiments(), CBasicParameters(), iss, "p", vPeptides, 1, reporter);
                  }),
                  1)
            << strMissing;
        // The lookup with at() throws if a column is added to the list without an expected
        // message, so the two tables cannot drift apart unnoticed.
        const auto& [strConsole, strLogKind] = mapMessages.at(strMissing);
        EXPECT_EQ(capture.Console(), strConsole);
        EXPECT_EQ(capture.Log(), strLogKind == "same" ? strConsole : "Error:\t" + strConsole);
    }
}

TEST(AllPeptides, NeedsFewerColumnsAndTakesSharedPeptides)
{
    // The old column name "Contaminant" is accepted when "Potential contaminant" is absent.
    std::istringstream iss("Sequence\tProteins\tReverse\tContaminant\n"
                           "AAK\tP1\t\t\nEEK\tP1;P2\t\t\nFFK\tP1\t+\t\nGGK\tCON__P1\t\t\n");
    CCapture capture;
    CConsoleLogReporter reporter;
    std::vector<CPeptide> vPeptides;
    // This reader takes neither a design nor a thread count, and it accepts a table without id,
    // intensity, spectrum or "Unique (Groups)" columns.
    ReadAllPeptides(ContaminantsRemoved(), iss, "p", vPeptides, reporter);
    // AAK and EEK remain, the latter although two proteins share it. FFK is a decoy by its "+",
    // and GGK loses its only accession to the prefix.
    ASSERT_EQ(vPeptides.size(), 2u);
    EXPECT_EQ(vPeptides[1].m_strSequence, "EEK");
    // The table has no "MS/MS IDs" column, so the count stays at zero.
    EXPECT_EQ(vPeptides[1].m_iSpectralCount, 0);
    EXPECT_EQ(capture.Console(), "");
}

TEST(PeptideTable, LowerCaseFileNameIsFoundAndMarksDigestedPeptides)
{
    CTempDir dir;
    WriteFile(dir.File("peptides.txt"), "Sequence\tProteins\tReverse\tPotential contaminant\r\n"
                                        "AAK\tP1;P2\t\t\r\nSHARED\tP1;P2\t\t\r\nDECOY\tP1\t+\t\r\n");
    EXPECT_EQ(PeptideTablePath(dir.Str()), dir.File("peptides.txt"));
    // When no table is found, the path falls back to the capitalised name, which is then the one
    // shown in the error for a missing file.
    EXPECT_EQ(PeptideTablePath("/no/such"), "/no/such/Peptides.txt");
    CBasicParameters parameters;
    parameters.m_strIdentResultDirectoryPath = dir.Str();
    std::vector<CPeptide> vDigested(4);
    vDigested[0].m_strSequence = "AAK";
    vDigested[1].m_strSequence = "SHARED";
    vDigested[2].m_strSequence = "DECOY";
    vDigested[3].m_strSequence = "aak";
    // This flag is set beforehand to show that the marking writes it for peptides that were not
    // identified too, and does not merely switch it on for those that were.
    vDigested[3].m_bIdentified = true;
    CCapture capture;
    CConsoleLogReporter reporter;
    // Reads the table from the result directory in the parameters and compares each digested
    // sequence with the identified ones, without regard to how many proteins share them.
    MarkIdentifiedDigestedPeptides(parameters, vDigested, 1, reporter);
    EXPECT_TRUE(vDigested[0].m_bIdentified);
    EXPECT_TRUE(vDigested[1].m_bIdentified);
    // The table lists DECOY, but its "+" in Reverse keeps it out of the identified sequences.
    EXPECT_FALSE(vDigested[2].m_bIdentified);
    // Sequences are compared with their case, so "aak" does not match the table's AAK and its
    // earlier mark is cleared.
    EXPECT_FALSE(vDigested[3].m_bIdentified);
}

TEST(PeptideTable, MissingTable)
{
    CCapture capture;
    CConsoleLogReporter reporter;
    std::vector<CPeptide> vPeptides;
    // Console and log differ here by more than the prefix: the log line adds a sentence about the
    // path that is needed.
    EXPECT_EQ(StatusOf([&] { LoadAllPeptides(CBasicParameters(), "/no/Peptides.txt", vPeptides, reporter); }), 1);
    EXPECT_EQ(capture.Console(), "Cannot open /no/Peptides.txt\n");
    EXPECT_EQ(capture.Log(), "Error:\tCannot open /no/Peptides.txt. The path of Peptides.txt is needed here.\n");
}

namespace {
// The rule has to be compiled before a FASTA read, which applies it to each header line and takes
// capture group 1 as the protein identifier.
CBasicParameters FastaParameters(const std::string& strRule)
{
    CBasicParameters parameters;
    parameters.m_regIdentifierParsingRule.Compile(strRule);
    return parameters;
}
} // namespace

TEST(FastaReader, EntriesOfIdentifiedGroupsInDatabaseOrder)
{
    // Empty lines before the first header and inside a sequence, CR LF, a last line without line feed,
    // a duplicate identifier and an entry nobody identified.
    std::istringstream iss("\n\n>sp|P2|TWO desc\r\nMKR\r\n\r\nTTA\r\n>sp|P9|NINE\nGGG\n>xx|P1|ONE\nAC\n>sp|P2|AGAIN\nWW");
    // Maps each identified protein to its spectral count. P3 has no entry in the database; that
    // leaves no trace in the results of this reader, which only walks the entries it finds.
    const CProteinGroupMap mapGroups = {{"P1", 4}, {"P2", 7}, {"P3", 1}};
    CCapture capture;
    CConsoleLogReporter reporter;
    std::vector<CProtein> vProteins(1); // the list is emptied first
    std::string strMissing;
    // Identifiers of entries that have no group are appended to the string, one a line. That is
    // the opposite direction of groups without an entry, which ReadProteinGroups lists.
    ReadFastaStream(FastaParameters("\\|([^|]+)\\|"), iss, "db", vProteins, mapGroups, &strMissing, reporter);
    ASSERT_EQ(vProteins.size(), 3u);
    // The stored header keeps its ">" and ends in a single line feed; the carriage return is gone,
    // so the header can be written out again unchanged.
    EXPECT_EQ(vProteins[0].m_strHeader, ">sp|P2|TWO desc\n");
    EXPECT_EQ(vProteins[0].m_strProteinName, "P2");
    // Sequence lines are joined across the blank lines between them: MKR and TTA become MKRTTA.
    EXPECT_EQ(vProteins[0].m_strSequence, "MKRTTA");
    EXPECT_EQ(vProteins[0].m_iSpectralCount, 7);
    // P2 comes before P1 because the order is that of the database, not the sorted order of the
    // map.
    EXPECT_EQ(vProteins[1].m_strProteinName, "P1");
    EXPECT_EQ(vProteins[1].m_strSequence, "AC");
    // A second entry with the same identifier is kept as a protein of its own; it neither replaces
    // the first nor extends its sequence.
    EXPECT_EQ(vProteins[2].m_strHeader, ">sp|P2|AGAIN\n");
    EXPECT_EQ(vProteins[2].m_strSequence, "WW");
    EXPECT_EQ(strMissing, "P9\n");
    EXPECT_EQ(capture.Console(), "");
}

TEST(FastaReader, RuleWithoutGroupGivesEmptyIdentifiers)
{
    std::istringstream iss(">a\nAAA\n>b\nCCC\n");
    CCapture capture;
    CConsoleLogReporter reporter;
    std::vector<CProtein> vProteins;
    std::string strMissing;
    // The rule ">" matches both headers but has no group, so both identifiers are empty. That is
    // not an error: neither is in the map, and each adds an empty line to the list of entries
    // without a group.
    ReadFastaStream(FastaParameters(">"), iss, "db", vProteins, {{"P1", 1}}, &strMissing, reporter);
    EXPECT_TRUE(vProteins.empty());
    EXPECT_EQ(strMissing, "\n\n");
}

TEST(FastaReader, BadFiles)
{
    // A status of kNoEnd marks the cases that only warn. A header the rule does not match, or
    // residues before the first header, end the read, but a database that is empty or holds only
    // blank lines does not.
    const struct {
        std::string strText;
        int iStatus;
        std::string strMessage;
    } aCases[] = {
        {">sp|P1|A\nAAA\n>bad header\nCCC\n", 1, "Error:\tCannot parse the fasta file by the regular expression.\n"},
        {"\nMKR\n>sp|P1|A\nAAA\n", 1, "Error:\tThe first non-empty line of db is not a FASTA header.\n"},
        {"", kNoEnd, "Warning:\tThe protein sequence file db holds no entry.\n"},
        {"\n\r\n\n", kNoEnd, "Warning:\tThe protein sequence file db holds no entry.\n"},
    };
    for (const auto& c : aCases) {
        std::istringstream iss(c.strText);
        CCapture capture;
        CConsoleLogReporter reporter;
        std::vector<CProtein> vProteins;
        EXPECT_EQ(
            StatusOf([&] {
                // The string for entries without a group is optional, and a null pointer leaves
                // the list out.
                ReadFastaStream(FastaParameters("\\|([^|]+)\\|"), iss, "db", vProteins, {{"P1", 1}}, nullptr, reporter);
            }),
            c.iStatus);
        EXPECT_EQ(capture.Console(), c.strMessage);
        EXPECT_EQ(capture.Log(), c.strMessage);
    }
}

TEST(ProteinGroups, GroupsCountsAndCounters)
{
    CTempDir dir;
    // P2 is an entry with an empty sequence. It still counts as found, which is why two proteins
    // come back below.
    WriteFile(dir.File("db.fasta"), ">P1\nMKAAR\n>P2\n\n>P4\nCC\n");
    CBasicParameters parameters = FastaParameters(">(\\S+)");
    parameters.m_strProteinSequenceFilePath = dir.File("db.fasta");
    parameters.m_strResultPath = dir.Str();
    std::vector<CPeptide> vPeptides(4);
    const char* apNames[] = {"P1", "P3", "P1", "P2"};
    const int aiCounts[] = {3, 2, 4, 1};
    for (int i = 0; i < 4; ++i) {
        vPeptides[i].m_strProteinName = apNames[i];
        vPeptides[i].m_iSpectralCount = aiCounts[i];
    }
    CCapture capture;
    CConsoleLogReporter reporter;
    std::vector<CProtein> vProteins;
    // Peptides are gathered by protein name: P1 gets 3 + 4 = 7 spectra, P2 gets 1 and P3 gets 2,
    // so there are three groups before the database is read.
    const CProteinGroupReading reading = ReadProteinGroups(parameters, vProteins, vPeptides, reporter);
    ASSERT_EQ(vProteins.size(), 2u);
    EXPECT_EQ(vProteins[0].m_iSpectralCount, 7);
    EXPECT_EQ(vProteins[0].m_strSequence.size(), 5u);
    // The residue counters wait for the filter: proteins it drops never hold them.
    EXPECT_TRUE(vProteins[0].m_vLeftObs.empty());
    EXPECT_TRUE(vProteins[0].m_vMissedCount.empty());
    // P3 has no entry, P4 no group; 2 of the 3 groups found theirs.
    EXPECT_EQ(reading.m_strMissingEntries, "P4\n");
    EXPECT_EQ(reading.m_vWithoutSequence, std::vector<std::string>{"P3"});
    EXPECT_EQ(reading.m_count.m_iGroupNum, 3u);
    EXPECT_EQ(reading.m_count.m_iFoundNum, 2u);
    // The run's two side files and its closing line, in the run's order.
    WriteMissingProteins(dir.File("MissingProteins.txt"), reading.m_strMissingEntries);
    WriteIdentProteinsWithoutSeq(dir.File("IdentProteinsWithoutSeq.txt"), reading.m_vWithoutSequence, reporter);
    // The expected text fixes the order of the calls: the loading line, then the one about
    // proteins without sequences, then this closing count. Moving the calls would change it.
    ReportProteinGroups(parameters, reading, vProteins.size(), "parameters.txt", reporter);
    EXPECT_EQ(ReadFile(dir.File("MissingProteins.txt")), "P4\n");
    EXPECT_EQ(ReadFile(dir.File("IdentProteinsWithoutSeq.txt")), "P3\n");
    const std::string strExpected = "Load 3 protein groups.\n"
                                    "Saved 1 identified proteins without protein sequences.\n"
                                    "There are 2 proteins which have sequence in the fasta file.\n";
    EXPECT_EQ(capture.Console(), strExpected);
    EXPECT_EQ(capture.Log(), strExpected);
}

TEST(IdentifiedOutput, FastaLinesOf60AndThePeptideTable)
{
    CTempDir dir;
    std::vector<CProtein> vProteins(4);
    vProteins[0].m_strHeader = ">a\n";
    // The 130 residues must come out as lines of 60, 60 and 10. The 60 residues of the third
    // protein test the exact multiple, after which no blank line may follow.
    vProteins[0].m_strSequence = std::string(60, 'A') + std::string(60, 'C') + std::string(10, 'D');
    vProteins[1].m_strHeader = ">selected\n";
    vProteins[1].m_strSequence = "MK";
    // A selected protein is left out of the file.
    vProteins[1].m_bSelected = true;
    vProteins[2].m_strHeader = ">b\n";
    vProteins[2].m_strSequence = std::string(60, 'E');
    vProteins[3].m_strHeader = ">empty\n";
    CCapture capture;
    CConsoleLogReporter reporter;
    EXPECT_TRUE(WriteIdentifiedProteins(dir.File("p.fasta"), vProteins, reporter));
    EXPECT_EQ(ReadFile(dir.File("p.fasta")), ">a\n" + std::string(60, 'A') + "\n" + std::string(60, 'C') + "\n" +
                                                 std::string(10, 'D') + "\n>b\n" + std::string(60, 'E') + "\n>empty\n");
    // A FASTA path that cannot be opened is reported and returns false, so the run can go on. The
    // peptide table treats the same failure as fatal and ends with -1.
    EXPECT_FALSE(WriteIdentifiedProteins(dir.File("no/p.fasta"), vProteins, reporter));

    std::vector<CPeptide> vPeptides(1);
    vPeptides[0].m_strProteinName = "P1";
    vPeptides[0].m_vProteinNames = {"P1", "P2"};
    vPeptides[0].m_strSequence = "AAK";
    WriteIdentifiedPeptides(dir.File("pep.txt"), vPeptides, reporter);
    // Only the first accession is written, so P2 does not appear in the row.
    EXPECT_EQ(ReadFile(dir.File("pep.txt")), "Accession\tPeptides\nP1\tAAK\n");
    WriteIdentifiedPeptides(dir.File("none.txt"), {}, reporter);
    EXPECT_EQ(ReadFile(dir.File("none.txt")), "Accession\tPeptides\n");

    // The count of 4 is the size of the list passed in, although the selected protein was not
    // written and only three entries are in the file.
    EXPECT_EQ(capture.Console(), "Saved 4 protein groups into " + dir.File("p.fasta") + ".\n" + "Cannot open \"" +
                                     dir.File("no/p.fasta") + "\".\n" + "Save identified peptides into " +
                                     dir.File("pep.txt") + "\n" + "Save identified peptides into " + dir.File("none.txt") +
                                     "\n");
    EXPECT_EQ(StatusOf([&] { WriteIdentifiedPeptides(dir.File("no/pep.txt"), vPeptides, reporter); }), -1);
}

TEST(GroupUniquePeptides, ReadOnThreadsLikeLineAfterLine)
{
    // A table of more than one piece of reading and many blocks of rows: every kind of row recurs,
    // at known lines. Row r (line r + 2) is, by r % 10: 0 shared between groups, 1 a decoy, 2 short,
    // 3 blank, 4 without accessions (warned, as contaminants are kept here), 5 a CR LF line, the others plain group-unique
    // rows. The last row has no line feed but a carriage return, which then belongs to its last field.
    const int iRowNum = 60000;
    // An intensity, never read, makes the rows long enough for several pieces of reading.
    const std::string strFiller(80, '7');
    std::string strTable = kPeptideHeader;
    std::vector<std::string> vExpectedSequences;
    std::vector<int> vExpectedCounts;
    std::string strExpectedConsole;
    for (int r = 0; r < iRowNum; ++r) {
        const std::string strSequence = "PEPTIDE" + std::to_string(r) + "K";
        // The count runs from 1 to 4 with the row number, and as many ids follow: row 5 has 1 + 5
        // % 4 = 2 spectra and the ids "5;6". A row mixed up with its neighbour would show a wrong
        // count.
        const int iCount = 1 + r % 4;
        std::string strIds = std::to_string(r);
        for (int k = 1; k < iCount; ++k) {
            strIds += ";" + std::to_string(r + k);
        }
        // The last row is number 59999, which falls into the default case, so it is a kept row
        // that ends the table with a carriage return instead of a line feed.
        const bool bLast = r == iRowNum - 1;
        switch (r % 10) {
        case 0:
            strTable += strSequence + "\tP1;P2\tno\t\t\t" + std::to_string(r) + "\t" + strFiller + "\t\t" + strIds + "\n";
            break;
        case 1:
            strTable += strSequence + "\tP1\tyes\t+\t\t" + std::to_string(r) + "\t" + strFiller + "\t\t" + strIds + "\n";
            break;
        case 2:
            strTable += strSequence + "\tP1\tyes\n";
            strExpectedConsole += "Warning:\tSkipped line " + std::to_string(r + 2) +
                                  " of pep.txt: it has 3 fields, fewer than the columns needed.\n";
            break;
        case 3:
            strTable += "\n";
            break;
        case 4:
            strTable += strSequence + "\t\tyes\t\t\t" + std::to_string(r) + "\t" + strFiller + "\t\t" + strIds + "\n";
            strExpectedConsole += "Warning:\tPeptide " + strSequence + " do not have corresponding proteins.\n";
            break;
        case 5:
            strTable += strSequence + "\tP" + std::to_string(r) + "\tyes\t\t\t" + std::to_string(r) + "\t" + strFiller +
                        "\t\t" + strIds + "\r\n";
            vExpectedSequences.push_back(strSequence);
            vExpectedCounts.push_back(iCount);
            break;
        default:
            strTable += strSequence + "\tP" + std::to_string(r) + ";Q\tyes\t\t\t" + std::to_string(r) + "\t" + strFiller +
                        "\t\t" + strIds + (bLast ? "\r" : "\n");
            vExpectedSequences.push_back(strSequence);
            vExpectedCounts.push_back(iCount); // a carriage return in the last field adds no spectrum
            break;
        }
    }
    // Guards the premise of the test: if the rows became shorter, the table might fit into one
    // piece and the joins between pieces would no longer be exercised.
    ASSERT_GT(strTable.size(), 5u << 20) << "the table is read four megabytes at a time";
    // Each thread count gets a fresh stream, since a read uses it up, and is held to the same
    // expectations, so the result may not depend on how the rows were shared out.
    for (const int iThreadNum : {1, 3}) {
        std::istringstream iss(strTable);
        CCapture capture;
        CConsoleLogReporter reporter;
        std::vector<CPeptide> vPeptides;
        ReadGroupUniquePeptides(TwoExperiments(), CBasicParameters(), iss, "pep.txt", vPeptides, iThreadNum, reporter);
        // Both kinds of warning are expected in the order of the lines, even when the rows are
        // parsed by several threads.
        EXPECT_EQ(capture.Console(), strExpectedConsole) << iThreadNum << " threads";
        EXPECT_EQ(capture.Log(), strExpectedConsole) << iThreadNum << " threads";
        ASSERT_EQ(vPeptides.size(), vExpectedSequences.size()) << iThreadNum << " threads";
        for (size_t i = 0; i < vPeptides.size(); ++i) {
            const CPeptide& peptide = vPeptides[i];
            ASSERT_EQ(peptide.m_strSequence, vExpectedSequences[i]) << i;
            ASSERT_EQ(peptide.m_iSpectralCount, vExpectedCounts[i]) << peptide.m_strSequence;
            // Recovers the row number from the sequence by skipping the seven letters of "PEPTIDE"
            // and dropping the final K: PEPTIDE123K gives 123, hence the protein P123.
            const std::string strProtein = "P" + peptide.m_strSequence.substr(7, peptide.m_strSequence.size() - 8);
            ASSERT_EQ(peptide.m_strProteinName, strProtein);
            // Rows with CR LF carry one accession and the other kept rows carry a second one, Q,
            // so the length of the list chooses what to compare it with.
            const bool bWithQ = peptide.m_vProteinNames.size() == 2;
            ASSERT_EQ(peptide.m_vProteinNames,
                      bWithQ ? std::vector<std::string>({strProtein, "Q"}) : std::vector<std::string>({strProtein}));
        }
    }

    // The sequences that mark digested peptides: every row that is no decoy and has an accession,
    // shared ones included. That reader needs five columns, which the short rows lack as well.
    std::string strExpected;
    for (int r = 0; r < iRowNum; ++r) {
        if (r % 10 == 2) {
            strExpected += "Warning:\tSkipped line " + std::to_string(r + 2) +
                           " of pep.txt: it has 3 fields, fewer than the columns needed.\n";
        } else if (r % 10 == 4) {
            strExpected += "Warning:\tPeptide PEPTIDE" + std::to_string(r) + "K do not have corresponding proteins.\n";
        }
    }
    for (const int iThreadNum : {1, 3}) {
        std::istringstream iss(strTable);
        CCapture capture;
        CConsoleLogReporter reporter;
        CSequenceSet sequences;
        ReadIdentifiedSequences(CBasicParameters(), iss, "pep.txt", sequences, iThreadNum, reporter);
        for (int r = 0; r < iRowNum; ++r) {
            // Group 0 is shared between groups yet counts as identified here. Groups 1 to 4 stay
            // out: decoy, short, blank and without accessions. Each sequence occurs in one row
            // only, so no other row can bring it in.
            const bool bExpected = r % 10 == 0 || r % 10 >= 5;
            ASSERT_EQ(sequences.Contains("PEPTIDE" + std::to_string(r) + "K"), bExpected) << r << ", " << iThreadNum;
        }
        EXPECT_EQ(capture.Console(), strExpected) << iThreadNum << " threads";
    }
}

namespace {
// The recorded lines one a line, each with its kind, so that a test sees where every line went.
std::string KindsAndText(const CRecordingReporter& reporter)
{
    // No separator is added between the lines; each one is expected to bring its own line feed.
    std::string strText;
    for (const CRecordingReporter::CLine& line : reporter.Lines()) {
        switch (line.m_eKind) {
        case CRecordingReporter::EKind::Report:
            // A report goes to both console and log, and its log text is added only where it
            // differs, so a plain "report" entry also states that both are equal.
            strText += "report " + line.m_strConsole + (line.m_strLog == line.m_strConsole ? "" : "log " + line.m_strLog);
            break;
        case CRecordingReporter::EKind::Console:
            strText += "console " + line.m_strConsole;
            break;
        case CRecordingReporter::EKind::Log:
            strText += "log " + line.m_strLog;
            break;
        case CRecordingReporter::EKind::Diagnostic:
            strText += "diagnostic " + line.m_strConsole;
            break;
        }
    }
    return strText;
}
} // namespace

TEST(FastaReader, AnEmptyDatabaseAndAnUnreadableHeaderAreExplainedOnStandardError)
{
    const std::string strEmptyAdvice =
        ". The protein database holds no entry, so no identified protein finds its sequence "
        "and every training set of this run comes out empty: check ProteinSequenceFilePath.\n";
    const std::string strNoEntry = "report Warning:\tThe protein sequence file db holds no entry.\n";
    const struct {
        std::string strText;
        bool bThrows;
        std::string strLines;
    } aCases[] = {
        {"", false, strNoEntry + "diagnostic Warning:\tdb line 1: the file is empty" + strEmptyAdvice},
        {"\n\r\n\n", false, strNoEntry + "diagnostic Warning:\tdb line 4: 3 blank lines, then its end" + strEmptyAdvice},
        {">sp|P1|A\nAAA\n>bad header\nCCC\n", true,
         "diagnostic Error:\tdb line 3: IdentifierParsingRule \"\\|([^|]+)\\|\" does not match the header line "
         "\">bad header\": its group 1 must give the protein identifier of every header line.\n"},
        {">\r\nAAA\n", true,
         "diagnostic Error:\tdb line 1: the header line \">\" is empty: every entry needs a protein identifier after "
         "the \">\".\n"},
    };
    for (const auto& c : aCases) {
        std::istringstream iss(c.strText);
        CRecordingReporter reporter;
        std::vector<CProtein> vProteins;
        bool bThrown = false;
        // Both unreadable headers throw an error with the same console text, so only the
        // diagnostic tells them apart. The thrown error itself is not passed to the reporter,
        // which is why those cases expect a diagnostic and no report.
        try {
            ReadFastaStream(FastaParameters("\\|([^|]+)\\|"), iss, "db", vProteins, {{"P1", 1}}, nullptr, reporter);
        } catch (const CError& error) {
            bThrown = true;
            EXPECT_EQ(error.ConsoleText(), "Error:\tCannot parse the fasta file by the regular expression.\n");
        }
        // The check inside the handler runs only after a throw, so this comparison is what fails
        // when an expected error does not come.
        EXPECT_EQ(bThrown, c.bThrows) << c.strText;
        EXPECT_EQ(KindsAndText(reporter), c.strLines) << c.strText;
    }
}

TEST(PeptideTable, MissingColumnsAreExplainedBeforeTheFirstIsReported)
{
    // Six columns, so that the five shown are the first ones; three columns the reader needs are missing.
    std::istringstream iss("A\tB\tC\tD\tE\tSequence\nAAK\n");
    CRecordingReporter reporter;
    std::vector<CPeptide> vPeptides;
    bool bThrown = false;
    // Proteins, Reverse and the contaminant column are all missing. The error names only the first
    // of them, and the diagnostic recorded before the throw names all three.
    try {
        ReadAllPeptides(CBasicParameters(), iss, "p", vPeptides, reporter);
    } catch (const CError& error) {
        bThrown = true;
        EXPECT_EQ(error.ConsoleText(), "Cannot find the column \"Proteins\" in the peptides.txt\n");
        EXPECT_EQ(error.LogText(), "Error:\tCannot find the column \"Proteins\" in the peptides.txt\n");
    }
    EXPECT_TRUE(bThrown);
    EXPECT_EQ(KindsAndText(reporter),
              "diagnostic Error:\tp line 1: the header lacks the columns \"Proteins\", \"Reverse\", \"Potential "
              "contaminant\" (or \"Contaminant\") of the search engine's peptide table; its first columns are \"A\", "
              "\"B\", \"C\", \"D\", \"E\". A table of another search engine does not fit: give the folder of the search "
              "engine's peptides.txt, or name the columns as it does.\n");

    // A header of fewer columns than are shown: its last name is shown without the line end.
    std::istringstream issShort("A\tSequence\nAAK\n");
    CRecordingReporter shortReporter;
    EXPECT_THROW(ReadAllPeptides(CBasicParameters(), issShort, "p", vPeptides, shortReporter), CError);
    // The closing quote must stand directly before the full stop, so a line feed left on the last
    // column name would break the match.
    EXPECT_NE(KindsAndText(shortReporter).find("its first columns are \"A\", \"Sequence\". A table"), std::string::npos)
        << KindsAndText(shortReporter);
}

TEST(GroupUniquePeptides, WarningsOfRowsReadOnThreadsGoToTheReporterGiven)
{
    // Nothing reaches the process's console or log: every line goes to the reporter, in table order.
    std::string strTable = kPeptideHeader;
    std::string strExpected;
    for (int r = 0; r < 1000; ++r) {
        // Rows 7, 307, 607 and 907 are short, and the row after each has no accession.
        // Neighbouring lines thus give different warnings, which makes a wrong order visible.
        if (r % 300 == 7) {
            strTable += "SHORT\tP1\n";
            strExpected += "report Warning:\tSkipped line " + std::to_string(r + 2) +
                           " of pep.txt: it has 2 fields, fewer than the columns needed.\n";
        } else if (r % 300 == 8) {
            strTable += "NONE" + std::to_string(r) + "K\t\tyes\t\t\t1\t\t\t1\n";
            strExpected += "report Warning:\tPeptide NONE" + std::to_string(r) + "K do not have corresponding proteins.\n";
        } else {
            strTable += "PEP" + std::to_string(r) + "K\tP1\tyes\t\t\t1\t\t\t1\n";
        }
    }
    for (const int iThreadNum : {1, 3}) {
        std::istringstream iss(strTable);
        CCapture capture;
        CRecordingReporter reporter;
        std::vector<CPeptide> vPeptides;
        ReadGroupUniquePeptides(TwoExperiments(), CBasicParameters(), iss, "pep.txt", vPeptides, iThreadNum, reporter);
        // Four short rows and four without accessions are missing from the thousand, which leaves
        // 992 peptides.
        EXPECT_EQ(vPeptides.size(), 1000u - 8u) << iThreadNum << " threads";
        EXPECT_EQ(KindsAndText(reporter), strExpected) << iThreadNum << " threads";
        // An empty capture shows that the threads did not write to the process's console or log
        // past the reporter they were given.
        EXPECT_EQ(capture.Console(), "") << iThreadNum << " threads";
        EXPECT_EQ(capture.Log(), "") << iThreadNum << " threads";
    }
}
