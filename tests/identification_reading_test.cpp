// Reading identification tables as users hand them over: the shared delimited-table reader (quotes,
// separators, byte-order marks, damaged and cut rows, repeated columns), the FASTA header styles
// recognised without a rule, the charges, modified sequences and retention times of every engine,
// tables given twice, and the FASTA checks of the importer.
#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/RunReporter.h"
#include "common/Text.h"
#include "import/EngineTable.h"
#include "import/IdentificationFolder.h"
#include "input/DelimitedTable.h"
#include "input/HeaderStyle.h"
#include "settings/IdentifierRule.h"
#include "input/Records.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// The outcome of one table read, so a test can compare header, rows, separator and refusal side by
// side. The parts are filled as the reading goes on, so after a refusal the header and the rows
// read before it are still there; an empty m_strError means nothing was refused.
struct CTableRead {
    std::vector<std::string> m_vHeader;
    std::vector<std::vector<std::string>> m_vRows;
    // Stays 0 when the header could not be read, which no expected separator in the tests equals,
    // so a failed header cannot pass for a tab or comma table.
    char m_cSeparator = 0;
    std::string m_strError;
};

// Reads a whole table from memory under the name "t.tsv", the name the expected messages begin
// with. bRagged is handed to the table and lets a row hold more fields than the header; a row with
// fewer is refused either way.
CTableRead ReadDelimited(const std::string& strText, bool bRagged = false)
{
    CTableRead read;
    std::istringstream iss(strText);
    CDelimitedTable table(iss, "t.tsv", bRagged);
    // The lambda writes into read by reference while RefusalOf collects the reason, so a refusal
    // in the middle of the table does not throw away what came before it. The error is assigned
    // after the lambda has ended.
    read.m_strError = RefusalOf([&] {
        if (!table.ReadHeader(read.m_vHeader)) {
            return;
        }
        // Asked for after ReadHeader has succeeded, because the header line decides the separator:
        // "a,b" gives a comma, while "a,x\tb" gives a tab.
        read.m_cSeparator = table.Separator();
        std::vector<std::string> vFields;
        // One vector serves for each row and is copied into m_vRows, so the next ReadRow may
        // overwrite it without changing the rows already stored.
        while (table.ReadRow(vFields)) {
            read.m_vRows.push_back(vFields);
        }
    });
    return read;
}

// Runs one engine's reader over a table held in memory and collects the rows it hands to the
// callback. Skipped rows never reach the callback and show up only in the tally, so tests check
// both. A refusal is not caught here: callers that expect one wrap the call in RefusalOf and look
// for "fixture.tsv" with the line.
std::vector<CPsmRow> ReadRows(EEngine eEngine, const std::string& strText, CImportTally& tally,
                              const CImportOptions& options = {})
{
    std::vector<CPsmRow> vRows;
    std::istringstream iss(strText);
    MakeEngineReader(eEngine, options)->Read(iss, "fixture.tsv", tally, [&](CPsmRow& row) { vRows.push_back(row); });
    return vRows;
}

// Writes an archive with the given member names and texts. It returns void because the ASSERT
// macros of GoogleTest need that, and a failed ASSERT leaves this function but not the test that
// called it.
void MakeZip(const std::string& strPath, const std::vector<std::pair<std::string, std::string>>& vMembers)
{
    int iError = 0;
    // ZIP_TRUNCATE drops the content of an archive already at this path, so the result holds the
    // members given here and no older ones.
    zip_t* pZip = zip_open(strPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &iError);
    ASSERT_NE(pZip, nullptr);
    for (const auto& [strName, strText] : vMembers) {
        // The final 0 tells libzip not to free the buffer, and libzip does not copy it either. The
        // texts must therefore outlive zip_close, which they do because the loop binds references
        // into vMembers and not copies.
        zip_source_t* pSource = zip_source_buffer(pZip, strText.data(), strText.size(), 0);
        ASSERT_GE(zip_file_add(pZip, strName.c_str(), pSource, ZIP_FL_ENC_UTF_8), 0);
    }
    // libzip reads the sources and writes the file on closing, so errors in writing the members
    // appear here. Until this call succeeds there is no complete archive to read.
    ASSERT_EQ(zip_close(pZip), 0);
}

} // namespace

TEST(DelimitedTable, QuotesSeparatorsAndByteOrderMarks)
{
    using CRows = std::vector<std::vector<std::string>>;
    struct CCase {
        const char* m_pName;
        std::string m_strText;
        char m_cSeparator;
        std::vector<std::string> m_vHeader;
        CRows m_vRows;
    };
    // In the first case the line "3\t\r\n" loses its CR and ends in a separator, so its last field
    // is empty: {"3", ""}. In the last case "3,,,"-like padding is cut to the header's width:
    // "3,," splits into three fields, the header has two, and the surplus one is empty, which
    // again leaves {"3", ""}. A surplus field that holds text is refused instead, as the next test
    // shows.
    const CCase aCases[] = {
        {"plain tabs, CR LF, blank lines", "a\tb\r\n\r\n1\t2\r\n3\t\r\n", '\t', {"a", "b"}, {{"1", "2"}, {"3", ""}}},
        {"a comma-separated header is read with commas", "a,b\n1,2\n", ',', {"a", "b"}, {{"1", "2"}}},
        {"a tab wins over commas in the header", "a,x\tb\n1,2\t3\n", '\t', {"a,x", "b"}, {{"1,2", "3"}}},
        {"a byte-order mark is dropped",
         "\xEF\xBB\xBF"
         "File.Name,Q\nr,0.1\n",
         ',',
         {"File.Name", "Q"},
         {{"r", "0.1"}}},
        {"a quoted comma stays in its field", "p,q\n\"A,B\",1\n", ',', {"p", "q"}, {{"A,B", "1"}}},
        {"a quoted tab stays in its field", "p\tq\tr\n\"x\ty\"\t0.5\tz\n", '\t', {"p", "q", "r"}, {{"x\ty", "0.5", "z"}}},
        {"doubled quotes are one quote", "p\tq\n\"say \"\"hi\"\"\"\t1\n", '\t', {"p", "q"}, {{"say \"hi\"", "1"}}},
        {"a quoted empty field", "p\tq\n\"\"\t1\n", '\t', {"p", "q"}, {{"", "1"}}},
        {"a line feed inside quotes continues the row",
         "p\tq\n\"one\ntwo\"\t1\n3\t4\n",
         '\t',
         {"p", "q"},
         {{"one\ntwo", "1"}, {"3", "4"}}},
        {"a quote inside an unquoted field is kept", "p\tq\n5\"\t1\n", '\t', {"p", "q"}, {{"5\"", "1"}}},
        {"a last row without a line feed that is whole", "p\tq\n1\t2", '\t', {"p", "q"}, {{"1", "2"}}},
        {"quoted header names", "\"p\"\t\"q\"\n1\t2\n", '\t', {"p", "q"}, {{"1", "2"}}},
        // A spreadsheet pads the header or the rows with empty cells after the last column.
        {"a padded header", "p\tq\t\t\n1\t2\n", '\t', {"p", "q"}, {{"1", "2"}}},
        {"padded rows", "p,q\n1,2,,\n3,,\n", ',', {"p", "q"}, {{"1", "2"}, {"3", ""}}},
    };
    for (const CCase& c : aCases) {
        // Names the case in each failure message, since the checks below share the same source
        // lines for the whole array.
        SCOPED_TRACE(c.m_pName);
        const CTableRead read = ReadDelimited(c.m_strText);
        EXPECT_EQ(read.m_strError, "");
        EXPECT_EQ(read.m_cSeparator, c.m_cSeparator);
        EXPECT_EQ(read.m_vHeader, c.m_vHeader);
        EXPECT_EQ(read.m_vRows, c.m_vRows);
    }
}

TEST(DelimitedTable, DamagedAndCutRowsAreRefusedWithFileAndLine)
{
    const struct {
        const char* m_pName;
        std::string m_strText;
        std::string m_strError;
    } aCases[] = {
        {"a row with fewer fields", "a\tb\tc\n1\t2\t3\n4\t5\n6\t7\t8\n",
         "t.tsv:3: the row has 2 fields where the header has 3: the row is damaged"},
        {"a row with more fields", "a\tb\n1\t2\t3\n", "t.tsv:2: the row has 3 fields where the header has 2"},
        {"a comma table says so", "a,b\n1,2,3\n",
         "t.tsv:2: the row has 3 fields where the header has 2 (the table is comma-separated)"},
        {"a last row cut inside a field", "a\tb\tc\n1\t2\t3\n4\t5",
         "t.tsv:3: the row has 2 fields where the header has 3 and no line feed ends it: the file is cut short"},
        {"a quote never closed at the end", "a\tb\n\"1\t2\n", "t.tsv:2: a quoted field is never closed"},
        {"a quote never closed over lines", "a\tb\n1\t2\n\"3\n4\n", "t.tsv:3: a quoted field is never closed"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.m_pName);
        const CTableRead read = ReadDelimited(c.m_strText);
        // Looks for the expected text inside the message, so wording around it may change. The
        // message is printed on failure because find would otherwise show just a position.
        EXPECT_NE(read.m_strError.find(c.m_strError), std::string::npos) << read.m_strError;
    }
    // The last data row lost its line feed only: it is whole, and so is the table.
    EXPECT_EQ(ReadDelimited("a\tb\n1\t2\n3\t4").m_vRows.size(), 2u);
    // Percolator's proteins run over the fields after the header's last column.
    const CTableRead ragged = ReadDelimited("id\tproteins\n1\tP1\tP2\tP3\n", true);
    // The header has two columns and the row four fields: the id and three proteins. Ragged
    // reading must keep the extra fields as they are, neither joined nor cut to the header's
    // width, and must not count them as damage.
    EXPECT_EQ(ragged.m_strError, "");
    ASSERT_EQ(ragged.m_vRows.size(), 1u);
    EXPECT_EQ(ragged.m_vRows[0].size(), 4u);
    EXPECT_NE(ReadDelimited("id\tproteins\n1\n", true).m_strError.find("t.tsv:2: the row has 1 field where"),
              std::string::npos);
}

TEST(DelimitedTable, ARequiredColumnTwiceIsRefusedWithBothPlaces)
{
    // "Q.Value" sits at indexes 1 and 3. The return value of FindUniqueColumn counts from 0, so
    // "Protein" is 2, while its message counts from 1 and says columns 2 and 4. A repeated column
    // matters only when that column is asked for: "Protein" is found in this same header.
    const std::vector<std::string> vHeader = {"Peptide", "Q.Value", "Protein", "Q.Value"};
    EXPECT_EQ(FindUniqueColumn(vHeader, "Protein", "t.tsv:1: "), 2);
    EXPECT_EQ(FindUniqueColumn(vHeader, "Missing", "t.tsv:1: "), -1);
    EXPECT_EQ(ThrownReason([&] { FindUniqueColumn(vHeader, "Q.Value", "t.tsv:1: "); }),
              "t.tsv:1: the column \"Q.Value\" appears twice in the header (columns 2 and 4): which copy holds the "
              "values is unknown; keep one");
    // Through an engine reader: the first copy of "Q.Value" holds garbage, so taking either silently is wrong.
    CImportTally tally;
    EXPECT_NE(RefusalOf([&] {
                  ReadRows(EEngine::DiaNN,
                           "File.Name\tProtein.Ids\tModified.Sequence\tStripped.Sequence\tQ.Value\tProteotypic\tQ.Value\n"
                           "r.raw\tP1\tPEPK\tPEPK\tx\t1\t0.001\n",
                           tally);
              }).find("fixture.tsv:1: the column \"Q.Value\" appears twice"),
              std::string::npos);
}

TEST(DelimitedTable, ACommaSeparatedReportIsReadAndAMissingColumnSaysItIsCommaSeparated)
{
    // A DIA-NN report re-saved with commas and a byte-order mark, with a quoted protein list.
    const std::string strReport = "\xEF\xBB\xBF"
                                  "File.Name,Protein.Ids,Modified.Sequence,Stripped.Sequence,Q.Value,Proteotypic,RT\n"
                                  "D:\\r\\a.dia,\"P1;P2\",PEPK,PEPK,0.001,0,12.5\n";
    CImportTally tally;
    const std::vector<CPsmRow> vRows = ReadRows(EEngine::DiaNN, strReport, tally);
    ASSERT_EQ(vRows.size(), 1u);
    // The comma table is split at commas first and the protein cell at semicolons afterwards, so
    // the quoted "P1;P2" arrives as one field and becomes two proteins.
    EXPECT_EQ(vRows[0].m_vProteins, (std::vector<std::string>{"P1", "P2"}));
    // The run path "D:\r\a.dia" is reduced to its stem: the folders before the backslash and the
    // extension both go, whatever platform the test runs on.
    EXPECT_EQ(vRows[0].m_strExperiment, "a");
    ASSERT_EQ(tally.m_vNotes.size(), 1u);
    EXPECT_NE(tally.m_vNotes[0].find("comma-separated"), std::string::npos);
    // The header has five columns and ends at "Q.Value". The message gives the separator and the
    // column count, so that a table split at the wrong character can be told from one that really
    // lacks the column. A tally of its own keeps the notes of the first read out of this one.
    const std::string strReason = RefusalOf([&] {
        CImportTally other;
        ReadRows(EEngine::DiaNN, "File.Name,Protein.Ids,Modified.Sequence,Stripped.Sequence,Q.Value\nr,P1,K,K,0\n", other);
    });
    EXPECT_NE(strReason.find("lacks the column \"Proteotypic\" (the table is comma-separated; its header has 5 columns)"),
              std::string::npos)
        << strReason;
}

// Each header style: the style named, the identifier of the accession rule, and the first word. The
// printed rules must give exactly the same identifiers from the header lines, so each is also run
// through the rule engine the run uses.
TEST(HeaderStyle, EachStyleGivesItsAccessionAndTheRulesAgree)
{
    // The accession falls back to the text before the first bar when no known form fits:
    // "spam|X1|Y" gives "spam", "DECOY_sp|P02768|ALBU_HUMAN" gives "DECOY_sp", and "sp||NONAME"
    // gives "sp" because the part between its bars is empty. The first word runs to the first
    // blank and keeps its bars. Version and isoform suffixes such as ".3" and "-2" belong to the
    // accession.
    const struct {
        const char* m_pHeader;
        EHeaderStyle m_eStyle;
        const char* m_pAccession;
        const char* m_pWord;
    } aCases[] = {
        {">sp|P47095|MTNB_YEAST Methylthioribulose-1-phosphate dehydratase", EHeaderStyle::UniProt, "P47095",
         "sp|P47095|MTNB_YEAST"},
        {">tr|A0A024R161|A0A024R161_HUMAN Guanine nucleotide", EHeaderStyle::UniProt, "A0A024R161",
         "tr|A0A024R161|A0A024R161_HUMAN"},
        {">sp|P02768-2|ALBU_HUMAN Isoform 2 of Albumin", EHeaderStyle::UniProtIsoform, "P02768-2", "sp|P02768-2|ALBU_HUMAN"},
        {">P02768ups|ALBU_HUMAN_UPS Serum albumin (Chain 26-609)", EHeaderStyle::Ups, "P02768ups",
         "P02768ups|ALBU_HUMAN_UPS"},
        {">ENSP00000354587.3 pep chromosome:GRCh38:1:1", EHeaderStyle::Ensembl, "ENSP00000354587.3", "ENSP00000354587.3"},
        {">ENSMUSP00000000001 pep", EHeaderStyle::Ensembl, "ENSMUSP00000000001", "ENSMUSP00000000001"},
        {">NP_000005.3 alpha-2-macroglobulin [Homo sapiens]", EHeaderStyle::RefSeq, "NP_000005.3", "NP_000005.3"},
        {">XP_011520960.1 predicted", EHeaderStyle::RefSeq, "XP_011520960.1", "XP_011520960.1"},
        {">P47095 MTNB_YEAST", EHeaderStyle::Accession, "P47095", "P47095"},
        {">Q9Y6K9-3", EHeaderStyle::Accession, "Q9Y6K9-3", "Q9Y6K9-3"},
        {">HPRR4120251_poolB", EHeaderStyle::Other, "HPRR4120251_poolB", "HPRR4120251_poolB"},
        {">DECOY_sp|P02768|ALBU_HUMAN", EHeaderStyle::Decoy, "DECOY_sp", "DECOY_sp|P02768|ALBU_HUMAN"},
        {">rev_HPRR4120251_poolB", EHeaderStyle::Decoy, "rev_HPRR4120251_poolB", "rev_HPRR4120251_poolB"},
        {">sp||NONAME", EHeaderStyle::Other, "sp", "sp||NONAME"},
        {">spam|X1|Y", EHeaderStyle::Other, "spam", "spam|X1|Y"},
    };
    // Two separate paths must agree here: ParseHeaderIdentifier works on the header directly,
    // while these rules go through the expression engine. A change to the one that is not made to
    // the other fails this test. Both must compile before a search means anything, hence the
    // ASSERTs.
    CIdentifierRule accessionRule;
    CIdentifierRule wordRule;
    ASSERT_TRUE(accessionRule.Compile(kAccessionRule));
    ASSERT_TRUE(wordRule.Compile(kFirstWordRule));
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.m_pHeader);
        const CHeaderIdentifier identifier = ParseHeaderIdentifier(c.m_pHeader);
        // The styles are compared by name, so a failure prints the two style names and not two
        // enumerator values.
        EXPECT_EQ(HeaderStyleName(identifier.m_eStyle), std::string(HeaderStyleName(c.m_eStyle)));
        EXPECT_EQ(identifier.m_strAccession, c.m_pAccession);
        EXPECT_EQ(identifier.m_strWord, c.m_pWord);
        // The readers hand the rule the header line with its line feed.
        std::string strByRule;
        // Stops at a search that finds nothing, because strByRule is shared by both searches and
        // may still hold the text of an earlier one.
        ASSERT_EQ(accessionRule.Search(std::string(c.m_pHeader) + "\n", strByRule), CIdentifierRule::ESearch::Found);
        EXPECT_EQ(strByRule, c.m_pAccession);
        ASSERT_EQ(wordRule.Search(std::string(c.m_pHeader) + "\n", strByRule), CIdentifierRule::ESearch::Found);
        EXPECT_EQ(strByRule, c.m_pWord);
    }
}

TEST(HeaderStyle, TheRuleFollowsTheFormTheEngineWrites)
{
    // Yeast UniProt entries mixed with a UPS standard, as the bundled example's FASTA is.
    const std::string strFasta = ">sp|P47095|MTNB_YEAST d\nPEPK\n>sp|Q12345|ABC_YEAST d\nAAK\n"
                                 ">P02768ups|ALBU_HUMAN_UPS Serum albumin\nCCK\n>tr|A0A0B1|X_YEAST\nDDK\n";
    // The rule is chosen by how many accessions match each form as written. In "a renamed entry"
    // one first word matches and no bare accession does, so the first word wins; in the case after
    // it two bare ones match and the accession rule wins. "nothing matches" and the empty list are
    // ties at 0 to 0 and so give the first-word rule as well.
    const struct {
        const char* m_pName;
        std::vector<std::string> m_vAccessions;
        const char* m_pRule;
        // Counts the accessions that found an entry, those found through renaming included: the
        // mixed case has two direct matches and one renamed, which makes 3.
        size_t m_iMatched;
        // Maps an accession as the engine wrote it to the identifier the chosen rule gives for the
        // same entry. Accessions that already agree with the rule are not listed, so an empty map
        // means no renaming is needed.
        std::unordered_map<std::string, std::string> m_mapRenamed;
    } aCases[] = {
        // DIA-NN writes the accessions alone.
        {"bare accessions", {"P47095", "P02768ups", "Q12345"}, kAccessionRule, 3, {}},
        // FragPipe and MaxQuant write the first word.
        {"first words", {"sp|P47095|MTNB_YEAST", "P02768ups|ALBU_HUMAN_UPS"}, kFirstWordRule, 2, {}},
        // Mostly bare, one first word: that one is renamed to its accession.
        {"mixed, bare most",
         {"P47095", "Q12345", "P02768ups|ALBU_HUMAN_UPS"},
         kAccessionRule,
         3,
         {{"P02768ups|ALBU_HUMAN_UPS", "P02768ups"}}},
        // A tie keeps the first word (the rule users of the run know); the bare one is renamed.
        {"a tie", {"P47095", "sp|Q12345|ABC_YEAST"}, kFirstWordRule, 2, {{"P47095", "sp|P47095|MTNB_YEAST"}}},
        // An entry name that changed since the search: found by the accession.
        {"a renamed entry",
         {"sp|P47095|OLD_YEAST", "P02768ups|ALBU_HUMAN_UPS"},
         kFirstWordRule,
         2,
         {{"sp|P47095|OLD_YEAST", "sp|P47095|MTNB_YEAST"}}},
        {"a renamed entry, bare accessions",
         {"sp|P47095|OLD_YEAST", "Q12345", "A0A0B1"},
         kAccessionRule,
         3,
         {{"sp|P47095|OLD_YEAST", "P47095"}}},
        {"nothing matches", {"NOPE1"}, kFirstWordRule, 0, {}},
        {"no accession given", {}, kFirstWordRule, 0, {}},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.m_pName);
        // Each case gets a new stream, since choosing the rule reads through the FASTA and leaves
        // the stream used up.
        std::istringstream iss(strFasta);
        const CIdentifierChoice choice = ChooseIdentifierRule(iss, c.m_vAccessions);
        EXPECT_EQ(choice.m_strRule, c.m_pRule);
        EXPECT_EQ(choice.m_iMatchedNum, c.m_iMatched);
        EXPECT_EQ(choice.m_iAccessionNum, c.m_vAccessions.size());
        EXPECT_EQ(choice.m_mapRenamed, c.m_mapRenamed);
        // The style counts describe the entries of the FASTA and not the matches, so they are 3
        // and 1 in each case, even when no accession is given.
        EXPECT_EQ(choice.m_aStyleCounts[static_cast<size_t>(EHeaderStyle::UniProt)], 3u);
        EXPECT_EQ(choice.m_aStyleCounts[static_cast<size_t>(EHeaderStyle::Ups)], 1u);
    }
    std::istringstream iss(strFasta);
    EXPECT_EQ(ChooseIdentifierRule(iss, {"P47095", "P02768ups"}).Describe(),
              "header styles: UniProt sp|ACC|NAME 3, UPS ACCups|NAME 1; identifiers by the rule " +
                  std::string(kAccessionRule) + ": 2 of 2 accessions found an entry");
}

// Charges, modified sequences and retention times (in minutes) of every engine, on one row each,
// with the values worked out from the row by hand.
TEST(EngineRows, ChargeModifiedSequenceAndRetentionTimeInMinutes)
{
    // Stands for a value the table does not hold. NaN is not equal to itself, so an ordinary
    // comparison would fail even when the row is right; the loop below tests for it with isnan.
    const double dNaN = std::nan("");
    // Some values need working out. Percolator's "A2_7013_4_1" is taken from its end: rank 1, then
    // charge 4. In the mzTab cell "600|610" the first time counts, and with the unit declared as
    // minutes it stays 600, whereas the plain 600 of the case before it is divided by 60. The
    // modified sequence is expected exactly as the engine wrote it, flanking residues and
    // underscores included.
    const struct {
        const char* m_pName;
        EEngine m_eEngine;
        std::string m_strText;
        int m_iCharge;
        const char* m_pModified;
        double m_dMinutes;
        double m_dIRT;
    } aCases[] = {
        // FragPipe writes seconds: 1230 s = 20.5 min; an empty "Modified Peptide" is the plain one.
        {"fragpipe", EEngine::FragPipe,
         "Spectrum\tSpectrum File\tPeptide\tModified Peptide\tCharge\tRetention\tProtein\tMapped Proteins\tIs Unique\n"
         "A1.100.100.2\tinteract-A1.pep.xml\tPEPMK\t\t2\t1230\tP1\t\ttrue\n",
         2, "PEPMK", 20.5, dNaN},
        {"fragpipe modified", EEngine::FragPipe,
         "Spectrum\tSpectrum File\tPeptide\tModified Peptide\tCharge\tRetention\tProtein\tMapped Proteins\tIs Unique\n"
         "A1.100.100.3\tinteract-A1.pep.xml\tPEPMK\tPEPM[147]K\t3\t90\tP1\t\ttrue\n",
         3, "PEPM[147]K", 1.5, dNaN},
        // DIA-NN writes minutes and an iRT.
        {"diann", EEngine::DiaNN,
         "File.Name\tProtein.Ids\tModified.Sequence\tStripped.Sequence\tPrecursor.Charge\tQ.Value\tProteotypic\tRT\tiRT\n"
         "r.dia\tP1\tPEPM(UniMod:35)K\tPEPMK\t2\t0.001\t1\t33.25\t-12.5\n",
         2, "PEPM(UniMod:35)K", 33.25, -12.5},
        // Sage writes minutes.
        {"sage", EEngine::Sage,
         "peptide\tproteins\tfilename\tlabel\tspectrum_q\tcharge\trt\n"
         "PEPM[+15.9949]K\tP1\ta.mzML\t1\t0.001\t3\t45.125\n",
         3, "PEPM[+15.9949]K", 45.125, dNaN},
        // Percolator's PSM id "run_scan_charge_rank" gives the charge; no time column.
        {"percolator", EEngine::Percolator,
         "PSMId\tscore\tq-value\tposterior_error_prob\tpeptide\tproteinIds\n"
         "A2_7013_4_1\t2.1\t0.0001\t0.001\tK.PEPMK.L\tP1\n",
         4, "K.PEPMK.L", dNaN, dNaN},
        // mzTab's unit is the second unless its metadata says otherwise: 600 s = 10 min.
        {"mztab seconds", EEngine::MzTab,
         "MTD\tmzTab-version\t1.0.0\nPSH\tsequence\tPSM_ID\taccession\tunique\tretention_time\tcharge\tspectra_ref\n"
         "PSM\tPEPMK\t1\tP1\t1\t600\t2\tms_run[1]:scan=3\n",
         2, "PEPMK", 10.0, dNaN},
        {"mztab minutes by colunit", EEngine::MzTab,
         "MTD\tcolunit-psm\tretention_time=[UO, UO:0000031, minute, ]\n"
         "PSH\tsequence\tPSM_ID\taccession\tunique\tretention_time\tcharge\tspectra_ref\n"
         "PSM\tPEPMK\t1\tP1\t1\t600|610\t2\tms_run[1]:scan=3\n",
         2, "PEPMK", 600.0, dNaN},
        // MaxQuant's mzTab export writes its own minutes and says nothing of the unit.
        {"mztab of maxquant", EEngine::MzTab,
         "MTD\tsoftware[1]\t[MS, MS:1001583, MaxQuant,1.6.3.4]\n"
         "PSH\tsequence\tPSM_ID\taccession\tunique\tretention_time\tcharge\tspectra_ref\n"
         "PSM\tPEPMK\t1\tP1\t1\t22.5\t2\tms_run[1]:scan=3\n",
         2, "PEPMK", 22.5, dNaN},
        {"mokapot", EEngine::Mokapot,
         "index\tspectrum_id\tpeptide\tis_target\trun\tretention_time\tcharge\tmokapot score\tmokapot q-value\t"
         "mokapot PEP\tprotein_list\n"
         "1\tscan=5\tPEPM[+15.9949]K\tTrue\tC2\t83.25\t2\t7.4\t0.0001\t1e-9\t['P1']\n",
         2, "PEPM[+15.9949]K", 83.25, dNaN},
        // MaxQuant's evidence.txt: minutes, the modified sequence between underscores.
        {"maxquant evidence", EEngine::MaxQuant,
         "Sequence\tModified sequence\tProteins\tCharge\tRaw file\tExperiment\tRetention time\tReverse\t"
         "Potential contaminant\n"
         "PEPMK\t_PEPM(Oxidation (M))K_\tP1\t2\tRun_01\tA\t47.731\t\t\n",
         2, "_PEPM(Oxidation (M))K_", 47.731, dNaN},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.m_pName);
        CImportTally tally;
        const std::vector<CPsmRow> vRows = ReadRows(c.m_eEngine, c.m_strText, tally);
        // An ASSERT, because the next line takes the first element. The tally is printed on
        // failure and tells for what reason the row was skipped.
        ASSERT_EQ(vRows.size(), 1u) << tally.Describe();
        const CPsmRow& row = vRows[0];
        // Each fixture holds the same peptide, so one expected value serves for the array. Where
        // the table has no plain column the reader must strip the marks itself: "PEPM[+15.9949]K"
        // and "K.PEPMK.L" both become PEPMK.
        EXPECT_EQ(row.m_strSequence, "PEPMK");
        EXPECT_EQ(row.m_iCharge, c.m_iCharge);
        EXPECT_EQ(row.m_strModifiedSequence, c.m_pModified);
        if (std::isnan(c.m_dMinutes)) {
            EXPECT_TRUE(std::isnan(row.m_dRetentionTime)) << row.m_dRetentionTime;
        } else {
            EXPECT_DOUBLE_EQ(row.m_dRetentionTime, c.m_dMinutes);
        }
        if (std::isnan(c.m_dIRT)) {
            EXPECT_TRUE(std::isnan(row.m_dIRT));
        } else {
            EXPECT_DOUBLE_EQ(row.m_dIRT, c.m_dIRT);
        }
    }
}

TEST(EngineRows, QuotedMzTabCellsKeepEveryProteinAndTheColumnsInPlace)
{
    // A re-saved mzTab: the protein list in quotes (with a contaminant), a quoted tab in the search
    // engine's cell, and the metadata padded with empty cells.
    const std::string strText =
        "MTD\tmzTab-version\t1.0.0\t\t\t\t\t\n"
        "PSH\tsequence\tPSM_ID\taccession\tunique\tsearch_engine\tspectra_ref\topt_global_cv_MS:1002217_decoy_peptide\n"
        "PSM\tPEPK\t1\t\"sp|P02768|ALBU_HUMAN,sp|CONTAMINANT_P02768-1|CONTAMINANT_ALBU_HUMAN\"\t0\t\"[a\tb]\"\t"
        "ms_run[1]:scan=1\t0\n"
        "PSM\tAAK\t2\t\"sp|CONTAMINANT_P02787|trFE_HUMAN\"\t1\tx\tms_run[1]:scan=2\t0\n"
        "PSM\tCCK\t3\t\"sp|P1|A_HUMAN,sp|P2|B_HUMAN\"\t0\tx\tms_run[1]:scan=3\t1\n";
    CImportTally tally;
    // The first row loses its contaminant and is kept for the remaining protein. The second names
    // nothing but a contaminant and is skipped, and the third is skipped for the 1 in its decoy
    // column. That accounts for the three rows read: 1 kept, 1 decoy, 1 contaminant.
    const std::vector<CPsmRow> vRows = ReadRows(EEngine::MzTab, strText, tally);
    ASSERT_EQ(vRows.size(), 1u);
    EXPECT_EQ(vRows[0].m_vProteins, std::vector<std::string>{"sp|P02768|ALBU_HUMAN"});
    // Dropping the contaminant leaves a single protein, yet the row stays shared, as the 0 in its
    // "unique" cell says. Judging by the length of the filtered list would wrongly turn it into a
    // unique peptide.
    EXPECT_FALSE(vRows[0].m_bUnique);
    EXPECT_EQ(tally.Describe(), "3 rows read, 1 kept, skipped: 1 decoy, 1 contaminant");
    // A PSM row cut short at the end of the file.
    EXPECT_NE(RefusalOf([&] {
                  CImportTally cut;
                  ReadRows(EEngine::MzTab, strText + "PSM\tDDK\t4\tsp|P3|C", cut);
              }).find("fixture.tsv:6: the row has 4 fields where the PSH header has 8 and no line feed ends it"),
              std::string::npos);
}

TEST(EngineRows, DefaultPrefixesAndTheFragPipeProbabilityFilter)
{
    // The usual decoy and contaminant prefixes are recognised whatever the engine.
    const std::string strSage = "peptide\tproteins\tfilename\tlabel\tspectrum_q\n"
                                "AAK\tDECOY_P1\ta.mzML\t1\t0.001\n"
                                "CCK\tXXX_P1;REV__P2\ta.mzML\t1\t0.001\n"
                                "DDK\tCON__P3\ta.mzML\t1\t0.001\n"
                                "EEK\tsp|CONTAMINANT_P4|X;CONTAMINANT_P5\ta.mzML\t1\t0.001\n"
                                "FFK\tcontam_P6;P7\ta.mzML\t1\t0.001\n";
    CImportTally tally;
    // The label is 1 in each row, so the decoys can be told by their prefixes alone. A row is
    // skipped when none of its proteins remains: "XXX_P1;REV__P2" goes, while "contam_P6;P7" stays
    // with P7. In "sp|CONTAMINANT_P4|X" the prefix is found behind the first bar.
    const std::vector<CPsmRow> vRows = ReadRows(EEngine::Sage, strSage, tally);
    EXPECT_EQ(tally.Describe(), "5 rows read, 1 kept, skipped: 2 decoy, 2 contaminant");
    ASSERT_EQ(vRows.size(), 1u);
    EXPECT_EQ(vRows[0].m_vProteins, std::vector<std::string>{"P7"});

    const std::string strFragPipe =
        "Spectrum\tSpectrum File\tPeptide\tProtein\tMapped Proteins\tIs Unique\tPeptideProphet Probability\n"
        "A1.1.1.2\tf\tAAK\tP1\t\ttrue\t0.99\n"
        "A1.2.2.2\tf\tCCK\tP1\t\ttrue\t0.95\n"
        "A1.3.3.2\tf\tDDK\tP1\t\ttrue\t0.40\n"
        "A1.4.4.2\tf\tEEK\tP1\t\ttrue\t0.10\n";
    CImportTally unfiltered;
    // Without a filter the rows at 0.40 and 0.10 are kept, and a note counts them as the 2 below
    // 0.5. The note informs and does not drop anything.
    EXPECT_EQ(ReadRows(EEngine::FragPipe, strFragPipe, unfiltered).size(), 4u);
    ASSERT_EQ(unfiltered.m_vNotes.size(), 1u);
    EXPECT_NE(unfiltered.m_vNotes[0].find("2 PSMs have a PeptideProphet probability below 0.5"), std::string::npos);
    CImportOptions options;
    // Lies between 0.95 and 0.99, so one row passes and three are counted under the filter's own
    // heading in the tally. Once a filter is set, the note on low probabilities is no longer
    // given.
    options.m_dMinProbability = 0.96;
    CImportTally filtered;
    EXPECT_EQ(ReadRows(EEngine::FragPipe, strFragPipe, filtered, options).size(), 1u);
    EXPECT_EQ(filtered.Describe(), "4 rows read, 1 kept, skipped: 3 below the probability filter");
    EXPECT_TRUE(filtered.m_vNotes.empty());
}

TEST(EngineRows, MaxQuantEvidenceDecoysContaminantsAndRuns)
{
    // The fixture leaves out the charge and the modified sequence, which the reader must do
    // without. "P4" carries no prefix, so the "+" in its contaminant column is the only thing that
    // marks it.
    const std::string strEvidence = "Sequence\tProteins\tRaw file\tExperiment\tRetention time\tReverse\t"
                                    "Potential contaminant\n"
                                    "AAK\tP1;P2\tRun_01\tA\t10.5\t\t\n"
                                    "CCK\tREV__P3\tRun_01\tA\t11\t+\t\n"
                                    "DDK\tP4\tRun_02\t\t12\t\t+\n"
                                    "EEK\tP5\tRun_02.raw\t\t13\t\t\n";
    CImportTally tally;
    const std::vector<CPsmRow> vRows = ReadRows(EEngine::MaxQuant, strEvidence, tally);
    EXPECT_EQ(tally.Describe(), "4 rows read, 2 kept, skipped: 1 decoy, 1 contaminant");
    ASSERT_EQ(vRows.size(), 2u);
    EXPECT_EQ(vRows[0].m_vProteins, (std::vector<std::string>{"P1", "P2"}));
    // The table has no column for uniqueness, so it follows from the number of proteins: "P1;P2"
    // is shared, and the single P5 further down is unique.
    EXPECT_FALSE(vRows[0].m_bUnique);
    EXPECT_EQ(vRows[0].m_strExperiment, "A");
    // Without an experiment, the raw file's stem.
    EXPECT_EQ(vRows[1].m_strExperiment, "Run_02");
    // The run name keeps the raw file as written, extension included, although the experiment
    // taken from the same cell is cut to "Run_02".
    EXPECT_EQ(vRows[1].m_strRunName, "Run_02.raw");
    EXPECT_TRUE(vRows[1].m_bUnique);
}

// FragPipe names its cRAP entries without a prefix: a FASTA of contaminants names them.
TEST(EngineRows, AContaminantFastaNamesUnprefixedContaminants)
{
    CTempDir dir;
    WriteFile(dir.File("crap.fasta"), ">sp|P00761|TRYP_PIG Trypsin\nAAK\n>sp|P02769|ALBU_BOVIN Albumin\nCCK\n");
    CImportOptions options;
    options.m_setContaminants = ContaminantAccessions(dir.File("crap.fasta"));
    // The contaminant FASTA gives full UniProt headers, and the table names its entries both ways:
    // as the first word in the first row and as the bare accession in the second. Both must match.
    // In the third row the contaminant is removed and HPRR1 keeps the row alive.
    const std::string strTable = "peptide\tproteins\tfilename\tlabel\tspectrum_q\n"
                                 "AAK\tsp|P00761|TRYP_PIG\ta.mzML\t1\t0.001\n"
                                 "CCK\tP02769\ta.mzML\t1\t0.001\n"
                                 "DDK\tsp|P02769|ALBU_BOVIN;HPRR1\ta.mzML\t1\t0.001\n";
    CImportTally tally;
    const std::vector<CPsmRow> vRows = ReadRows(EEngine::Sage, strTable, tally, options);
    EXPECT_EQ(tally.Describe(), "3 rows read, 1 kept, skipped: 2 contaminant");
    ASSERT_EQ(vRows.size(), 1u);
    EXPECT_EQ(vRows[0].m_vProteins, std::vector<std::string>{"HPRR1"});
    WriteFile(dir.File("none.fasta"), "AAK\n");
    // A file without a header line would give an empty set, and the import would then run without
    // filtering a single contaminant. It is refused so that this does not go unnoticed.
    EXPECT_NE(RefusalOf([&] { ContaminantAccessions(dir.File("none.fasta")); }).find("holds no header line"),
              std::string::npos);
}

TEST(EngineInputs, TheSameTableTwiceIsRefusedWithBothNames)
{
    CTempDir dir;
    const std::string strTable = "peptide\tproteins\tfilename\tlabel\tspectrum_q\nAAK\tP1\ta.mzML\t1\t0.001\n";
    const std::string strOther = "peptide\tproteins\tfilename\tlabel\tspectrum_q\nCCK\tP1\tb.mzML\t1\t0.001\n";
    WriteFile(dir.File("a.tsv"), strTable);
    WriteFile(dir.File("copy.tsv"), strTable);
    WriteFile(dir.File("b.tsv"), strOther);
    // both.zip repeats the table of a.tsv under another path and adds a FASTA; twice.zip repeats
    // it within one archive. The names differ on purpose, so a match must come from the content.
    MakeZip(dir.File("both.zip"), {{"x/a.tsv", strTable}, {"db.fasta", ">P1\nAAK\n"}});
    MakeZip(dir.File("twice.zip"), {{"a.tsv", strTable}, {"again.tsv", strTable}});
    // Reads the named inputs in order and returns the total number of rows. The CSeenInputs object
    // is shared by the inputs of one call, which is how a repeat in a later input is noticed, and
    // it is new for each call, so the cases below do not affect one another.
    const auto fnRead = [&](const std::vector<std::string>& vNames) {
        const auto pReader = MakeEngineReader(EEngine::Sage, CImportOptions());
        CSeenInputs seen;
        CImportTally total;
        for (const std::string& strName : vNames) {
            ReadEngineInput(
                *pReader, dir.File(strName), [](CPsmRow&) {}, total, [](const std::string&, const CImportTally&) {}, &seen);
        }
        return total.m_iRowsRead;
    };
    EXPECT_EQ(fnRead({"a.tsv", "b.tsv"}), 2);
    // The archive's FASTA is no table.
    EXPECT_EQ(fnRead({"both.zip", "b.tsv"}), 2);
    // The same path given again and the same content under another name have different messages. A
    // member of an archive is named as the archive's path, a colon and the member's path, and the
    // input named first in the message is the later one.
    const struct {
        std::vector<std::string> m_vNames;
        std::string m_strError;
    } aCases[] = {
        {{"a.tsv", "a.tsv"}, dir.File("a.tsv") + ": given twice (also as " + dir.File("a.tsv") + ")"},
        {{"a.tsv", "copy.tsv"}, dir.File("copy.tsv") + ": holds the same table as " + dir.File("a.tsv")},
        {{"a.tsv", "both.zip"}, dir.File("both.zip") + ":x/a.tsv: holds the same table as " + dir.File("a.tsv")},
        {{"twice.zip"}, dir.File("twice.zip") + ":again.tsv: holds the same table as " + dir.File("twice.zip") + ":a.tsv"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.m_strError);
        const std::string strReason = RefusalOf([&] { fnRead(c.m_vNames); });
        EXPECT_NE(strReason.find(c.m_strError), std::string::npos) << strReason;
    }
}

TEST(ImportFasta, LowerCaseIsReadUpperCasedAndTwoSequencesOfOneIdentifierAreRefused)
{
    CTempDir dir;
    // Selects the entries to return; the group numbers play no part in these checks. P9 of the
    // first FASTA is not listed, so two proteins come back.
    const CProteinGroupMap mapAccessions = {{"P1", 0}, {"P2", 0}};
    WriteFile(dir.File("soft.fasta"), ">P1 a\nmpepk\nAAK\n>P2 b\nCCK\n>P9\nddk\n");
    CRecordingReporter reporter;
    const std::vector<CProtein> vProteins = ReadFastaProteins(dir.File("soft.fasta"), ">(\\S+)", mapAccessions, reporter);
    ASSERT_EQ(vProteins.size(), 2u);
    // The two sequence lines are joined and raised to upper case: "mpepk" and "AAK" give MPEPKAAK.
    EXPECT_EQ(vProteins[0].m_strSequence, "MPEPKAAK");
    // P1 and P9 hold lower-case residues, so the warning counts 2 of 3: it covers the whole FASTA,
    // P9 included, although P9 is not returned. The comparison is for equality, so any further
    // diagnostic fails the test.
    EXPECT_EQ(reporter.DiagnosticText(), "Warning:\t" + dir.File("soft.fasta") +
                                             ": 2 of 3 proteins hold lower-case residues (a soft-masked file?); they are "
                                             "read as upper case\n");

    WriteFile(dir.File("twice.fasta"), ">P1 a\nAAK\n>P2\nCCK\n>P1 again\nDDK\n");
    // The headers ">P1 a" and ">P1 again" differ, but the rule takes the same identifier from
    // both. With different sequences there is no telling which one the peptides belong to, so the
    // read is refused, and the message gives the line of each header, 1 and 5.
    EXPECT_NE(RefusalOf([&] {
                  CRecordingReporter other;
                  ReadFastaProteins(dir.File("twice.fasta"), ">(\\S+)", mapAccessions, other);
              }).find("the identifier P1 names two different sequences, at line 1 and at line 5"),
              std::string::npos);
    // An exact repeat is one warning and one protein.
    WriteFile(dir.File("repeat.fasta"), ">P1 a\nAAK\n>P2\nCCK\n>P1 a\nAAK\n");
    CRecordingReporter repeat;
    EXPECT_EQ(ReadFastaProteins(dir.File("repeat.fasta"), ">(\\S+)", mapAccessions, repeat).size(), 2u);
    EXPECT_NE(repeat.DiagnosticText().find("protein P1 repeats the entry of line 1 exactly"), std::string::npos);
}

TEST(ImportFolder, RetentionTimesOfThePlacedIdentificationsOnly)
{
    CIdentificationFolder folder;
    // Adds one row as an engine reader would. The modified sequence gets an "n" in front, so that
    // a mix-up with the plain sequence would show in the checks.
    const auto fnAdd = [&](const std::string& strSequence, const std::string& strProtein, double dMinutes,
                           bool bSameSpectrum) {
        CPsmRow row;
        row.m_strSequence = strSequence;
        row.m_strModifiedSequence = "n" + strSequence;
        row.m_vProteins = {strProtein};
        row.m_strRunName = "run1.raw";
        row.m_strExperiment = "run1";
        row.m_iCharge = 2;
        row.m_dRetentionTime = dMinutes;
        row.m_bSameSpectrum = bSameSpectrum;
        folder.Add(row);
    };
    fnAdd("PEPK", "P1", 10.5, false);
    fnAdd("PEPK", "P2", 10.5, true); // the same spectrum with another protein
    fnAdd("AAK", "P1", std::nan(""), false);
    fnAdd("WWK", "P9", 3.0, false); // P9 is not in the FASTA
    fnAdd("PEPK", "P1", 11.25, false);
    std::vector<CProtein> vProteins(1);
    vProteins[0].m_strProteinName = "P1";
    vProteins[0].m_strSequence = "MPEPKAAK";
    CImportTally tally;
    // The rows were added without a reader, so the counts a reader would have made are set by
    // hand. Place is handed a tally that already agrees with the five rows in the folder.
    tally.m_iRowsRead = tally.m_iRowsKept = 5;
    folder.Place(vProteins, tally);
    const std::vector<CRetentionObservation> vTimes = folder.RetentionObservations();
    // Of five rows two remain. The second repeats the spectrum of the first and would count its
    // time twice, AAK has no time, and P9 of WWK cannot be placed. The two PEPK rows at 10.5 and
    // 11.25 are separate spectra and both stay, in the order they were added.
    ASSERT_EQ(vTimes.size(), 2u);
    EXPECT_EQ(vTimes[0].m_strSequence, "PEPK");
    EXPECT_EQ(vTimes[0].m_strModifiedSequence, "nPEPK");
    EXPECT_EQ(vTimes[0].m_strRun, "run1.raw");
    EXPECT_EQ(vTimes[0].m_iCharge, 2);
    // Exact comparison is sound here because 10.5 and 11.25 have exact binary forms and the folder
    // passes them on without calculating.
    EXPECT_EQ(vTimes[0].m_dRetentionTime, 10.5);
    EXPECT_EQ(vTimes[1].m_dRetentionTime, 11.25);

    CTempDir dir;
    // The returned count must agree with what the reader gets back from the file two lines below,
    // so a row lost or broken in writing would show.
    EXPECT_EQ(folder.WriteRetentionTimes(dir.Str()), 2u);
    std::istringstream iss(ReadFile(dir.File(kRetentionTimesFileName)));
    EXPECT_EQ(ReadRetentionTimes(iss, "rt").size(), 2u);
    // A folder without any time writes no table, and takes away the one an earlier import left.
    CIdentificationFolder untimed;
    // Uses the same directory as the write above, where the file now exists. In an empty directory
    // the check for its absence would pass without any removal.
    EXPECT_EQ(untimed.WriteRetentionTimes(dir.Str()), 0u);
    EXPECT_FALSE(fs::exists(dir.File(kRetentionTimesFileName)));
}

// The bundled example: its peptide table names yeast proteins as "sp|ACC|NAME" and the UPS standards
// as "ACCups|NAME"; without a rule, every protein group it names finds its FASTA entry.
TEST(HeaderStyle, EveryProteinOfTheBundledExampleFindsItsEntry)
{
    std::istringstream issTable(ReadFile(SourcePath("examples/cptac-yeast-ups/identification/peptides.txt")));
    std::string strLine;
    ASSERT_TRUE(ReadTextLine(issTable, strLine));
    const std::vector<std::string> vHeader = SplitString(strLine, '\t');
    // A column that is not found gives -1, so the ASSERT after it has to come before the cast to
    // size_t, which would turn -1 into a huge index.
    const int iProteins = FindUniqueColumn(vHeader, "Proteins", "");
    ASSERT_GE(iProteins, 0);
    // A set, because many peptides name the same protein. The number of matches is compared with
    // the size of this set further down, so each accession must count once.
    std::set<std::string> setAccessions;
    std::vector<std::string> vFields;
    while (ReadTextLine(issTable, strLine)) {
        SplitString(strLine, '\t', vFields);
        // A cell lists several proteins separated by semicolons. The at() call throws on a row too
        // short to reach the column, which fails the test and does not read past the end.
        for (const std::string& strAccession : SplitString(vFields.at(static_cast<size_t>(iProteins)), ';')) {
            // Leaves out empty pieces and the prefixed contaminants and decoys, because the check
            // below demands a FASTA entry for each accession collected here.
            if (!strAccession.empty() && !strAccession.starts_with("CON__") && !strAccession.starts_with("REV__")) {
                setAccessions.insert(strAccession);
            }
        }
    }
    // Guards against an empty pass: if the column were read wrongly and nothing collected, 0
    // matches of 0 accessions would satisfy the comparison below.
    ASSERT_GT(setAccessions.size(), 100u);
    std::istringstream issFasta(ReadFile(SourcePath("examples/cptac-yeast-ups/yeast-and-ups.fasta")));
    const CIdentifierChoice choice =
        ChooseIdentifierRule(issFasta, std::vector<std::string>(setAccessions.begin(), setAccessions.end()));
    EXPECT_EQ(choice.m_strRule, kFirstWordRule);
    // Equality means that no accession was left without an entry, with those found through
    // renaming counted as matches. The description is printed on failure and shows the styles and
    // the rule chosen.
    EXPECT_EQ(choice.m_iMatchedNum, setAccessions.size()) << choice.Describe();
    EXPECT_GT(choice.m_aStyleCounts[static_cast<size_t>(EHeaderStyle::Ups)], 0u);
    EXPECT_GT(choice.m_aStyleCounts[static_cast<size_t>(EHeaderStyle::UniProt)], 0u);
    // Three entries changed their names since the search (the example's provenance says so): they
    // are found by their accession and written under the FASTA's first word.
    EXPECT_EQ(choice.m_mapRenamed.at("sp|P11484|HSP75_YEAST"), "sp|P11484|SSB1_YEAST");
    EXPECT_EQ(choice.m_mapRenamed.at("sp|P53914|KRE33_YEAST"), "sp|P53914|NAT10_YEAST");
    EXPECT_EQ(choice.m_mapRenamed.size(), 4u);
}
