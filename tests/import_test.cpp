// The converter of other search engines' tables into the identification folder: the modification
// notations, each engine's reader on small tables and on the real files, the placing of peptides in
// their proteins, and the converted folder read by the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/Text.h"
#include "import/EngineTable.h"
#include "import/IdentificationFolder.h"
#include "import/Modifications.h"
#include "import/PeptidePlace.h"
#include "input/Records.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

std::string RealData()
{
    const char* pData = std::getenv("ORVAN_REAL_DATA");
    return pData != nullptr ? pData : SourcePath("../shared/data/real");
}

struct CReadResult {
    std::vector<CPsmRow> m_vRows;
    CImportTally m_tally;
};

CReadResult ReadText(EEngine eEngine, const std::string& strText, const CImportOptions& options = {})
{
    CReadResult result;
    std::istringstream iss(strText);
    MakeEngineReader(eEngine, options)->Read(iss, "fixture.tsv", result.m_tally, [&](CPsmRow& row) {
        result.m_vRows.push_back(row);
    });
    return result;
}

std::string Join(const std::vector<std::string>& v)
{
    std::string str;
    for (const std::string& s : v) {
        str += (str.empty() ? "" : ";") + s;
    }
    return str;
}

// A written peptide table as rows of named fields, by sequence.
std::map<std::string, std::map<std::string, std::string>> ParseTable(const std::string& strText)
{
    std::istringstream iss(strText);
    std::string strLine;
    ReadTextLine(iss, strLine);
    const std::vector<std::string> vHeader = SplitString(strLine, '\t');
    std::map<std::string, std::map<std::string, std::string>> mapRows;
    while (ReadTextLine(iss, strLine)) {
        const std::vector<std::string> vFields = SplitString(strLine, '\t');
        EXPECT_EQ(vFields.size(), vHeader.size()) << strLine;
        auto& row = mapRows[vFields.at(0)];
        for (size_t i = 0; i < vHeader.size() && i < vFields.size(); ++i) {
            row[vHeader[i]] = vFields[i];
        }
    }
    return mapRows;
}

} // namespace

TEST(ImportModifications, StripsEachEnginesNotation)
{
    struct CCase {
        const char* m_pModified;
        const char* m_pPlain; // nullptr: the notation cannot be read
    };
    const CCase aCases[] = {
        {"PEPTIDEK", "PEPTIDEK"},
        {"n[43]PEPM[147]K", "PEPMK"},                           // FragPipe: N-terminal mass, then a residue's mass
        {"PEPTIDEKc[17]", "PEPTIDEK"},                          // FragPipe C-terminal mass
        {"(UniMod:1)AC(UniMod:4)DEK", "ACDEK"},                 // DIA-NN
        {"[+229.1629]-HLDGM[+15.9949]R", "HLDGMR"},             // Sage, N-terminal form
        {"PEPK-[+0.984]", "PEPK"},                              // Sage, C-terminal form
        {"Q[-17.027]VQLQQSAAE", "QVQLQQSAAE"},                  // Sage, a negative shift
        {"-.GGGAGFM[16]SGLK.-", "GGGAGFMSGLK"},                 // Percolator, protein ends as flanks
        {"K.LSGLVK.A", "LSGLVK"},                               // Percolator, real flanking residues
        {"_(ac)PEPM(ox)K_", "PEPMK"},                           // MaxQuant style, as some mzTab files carry
        {"_(Acetyl (Protein N-term))M(Oxidation (M))K_", "MK"}, // names with brackets inside
        {"PEPM[147K", nullptr},                                 // unclosed bracket
        {"PEP*K", nullptr},                                     // a character of no notation
        {"pepk", nullptr},                                      // lower-case residues
        {"[+42.01]-", nullptr},                                 // no residue at all
        {"", nullptr},
    };
    for (const CCase& c : aCases) {
        std::string strPlain;
        const bool bRead = StripModifications(c.m_pModified, strPlain);
        if (c.m_pPlain == nullptr) {
            EXPECT_FALSE(bRead) << c.m_pModified << " gave " << strPlain;
        } else {
            EXPECT_TRUE(bRead) << c.m_pModified;
            EXPECT_EQ(strPlain, c.m_pPlain) << c.m_pModified;
        }
    }
}

TEST(ImportPlace, StartEndFlanksAndWindowsAtBothProteinEnds)
{
    // M P E P T I D E K A  A  G  R  L  L  K
    // 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15  (0-based; start and end are 1-based)
    const std::string strProtein = "MPEPTIDEKAAGRLLK";
    struct CCase {
        size_t m_iOffset, m_iLength, m_iStart, m_iEnd;
        char m_cBefore, m_cAfter;
        const char* m_pNTerm; // 4 residues each side of the cut before the peptide
        const char* m_pCTerm; // and after it
    };
    const CCase aCases[] = {
        // At the protein start: nothing before it, so the N-terminal window opens with 4 "_".
        {0, 9, 1, 9, '-', 'A', "____MPEP", "IDEKAAGR"},
        // Inside: residues 5..12 around the cut before A (offset 9), 9..16 around the cut after R.
        {9, 4, 10, 13, 'K', 'L', "IDEKAAGR", "AAGRLLK_"},
        // At the protein end: nothing after it, the C-terminal window closes with 4 "_".
        {13, 3, 14, 16, 'R', '-', "AAGRLLK_", "RLLK____"},
        // The whole protein.
        {0, 16, 1, 16, '-', '-', "____MPEP", "RLLK____"},
    };
    for (const CCase& c : aCases) {
        const CPeptidePlace place = PlacePeptide(strProtein, c.m_iOffset, c.m_iLength, 4);
        const std::string strWhere = strProtein.substr(c.m_iOffset, c.m_iLength);
        EXPECT_EQ(place.m_iStart, c.m_iStart) << strWhere;
        EXPECT_EQ(place.m_iEnd, c.m_iEnd) << strWhere;
        EXPECT_EQ(place.m_cBefore, c.m_cBefore) << strWhere;
        EXPECT_EQ(place.m_cAfter, c.m_cAfter) << strWhere;
        EXPECT_EQ(place.m_strNTermWindow, c.m_pNTerm) << strWhere;
        EXPECT_EQ(place.m_strCTermWindow, c.m_pCTerm) << strWhere;
    }
}

TEST(ImportFolder, PlacesPeptidesInTheFastaProteinsAndCountsPerExperiment)
{
    std::vector<CProtein> vProteins(2);
    vProteins[0].m_strProteinName = "P1";
    vProteins[0].m_strSequence = "MPEPTIDEKAAGRLLK";
    vProteins[1].m_strProteinName = "P2";
    vProteins[1].m_strSequence = "GGGAAGRSSS";

    CIdentificationFolder folder;
    const auto add = [&](const char* pSequence, std::vector<std::string> vProteinNames, const char* pExperiment,
                         bool bUnique, bool bSameSpectrum = false) {
        CPsmRow row;
        row.m_strSequence = pSequence;
        row.m_vProteins = std::move(vProteinNames);
        row.m_strExperiment = pExperiment;
        row.m_strRunName = std::string("raw/") + pExperiment + ".raw";
        row.m_bUnique = bUnique;
        row.m_bSameSpectrum = bSameSpectrum;
        folder.Add(row);
    };
    add("MPEPTIDEK", {"P1"}, "B", true); // at the protein start
    add("MPEPTIDEK", {"P1"}, "A", true);
    add("MPEPTIDEK", {"P1"}, "B", true);
    add("LLK", {"X9", "P1"}, "A", false);  // X9 is not in the FASTA: P1 leads
    add("AAGR", {"P2", "P1"}, "A", false); // in both proteins, at different places
    add("AAGR", {"P1"}, "A", false, true); // the same spectrum again with another protein: no count
    add("WWWK", {"P1", "P2"}, "B", true);  // in neither protein
    add("WWWK", {"X9"}, "A", true);
    CImportTally tally;
    tally.m_iRowsRead = 8;
    tally.m_iRowsKept = 8;
    EXPECT_EQ(folder.Accessions().size(), 3u);
    folder.Place(vProteins, tally);
    EXPECT_EQ(tally.m_iRowsKept, 6);
    EXPECT_EQ(tally.Skipped(ESkipReason::NoProteinInFasta), 2);
    EXPECT_EQ(folder.PeptideNum(), 3u);
    EXPECT_EQ(folder.ProteinNum(), 2u);

    auto rows = ParseTable(folder.FormatPeptideTable());
    ASSERT_EQ(rows.size(), 3u);
    auto& first = rows["MPEPTIDEK"];
    // 15 residues each side of the cut: 15 "_" then the protein's first 15 residues; after the
    // peptide (cut before offset 9): 6 "_", the 16 residues, 8 "_".
    EXPECT_EQ(first["N-term cleavage window"], "_______________MPEPTIDEKAAGRLL");
    EXPECT_EQ(first["C-term cleavage window"], "______MPEPTIDEKAAGRLLK________");
    EXPECT_EQ(first["Amino acid before"], "-");
    EXPECT_EQ(first["Amino acid after"], "A");
    EXPECT_EQ(first["Start position"], "1");
    EXPECT_EQ(first["End position"], "9");
    EXPECT_EQ(first["Experiment A"], "1");
    EXPECT_EQ(first["Experiment B"], "2");
    EXPECT_EQ(first["MS/MS Count"], "3");
    EXPECT_EQ(std::count(first["MS/MS IDs"].begin(), first["MS/MS IDs"].end(), ';'), 2);
    EXPECT_EQ(first["Unique (Groups)"], "yes");
    EXPECT_EQ(first["Reverse"], "");
    EXPECT_EQ(first["Potential contaminant"], "");

    auto& last = rows["LLK"];
    EXPECT_EQ(last["Proteins"], "P1");
    EXPECT_EQ(last["Leading razor protein"], "P1");
    EXPECT_EQ(last["Start position"], "14");
    EXPECT_EQ(last["End position"], "16");
    EXPECT_EQ(last["Amino acid before"], "R");
    EXPECT_EQ(last["Amino acid after"], "-");
    // Cut before offset 13: 2 "_", the 16 residues, 12 "_"; after the protein's last residue: the
    // residues 1..15, then 15 "_".
    EXPECT_EQ(last["N-term cleavage window"], "__MPEPTIDEKAAGRLLK____________");
    EXPECT_EQ(last["C-term cleavage window"], "PEPTIDEKAAGRLLK_______________");
    EXPECT_EQ(last["Unique (Groups)"], "no");

    auto& shared = rows["AAGR"];
    EXPECT_EQ(shared["Proteins"], "P2;P1");
    EXPECT_EQ(shared["Start position"], "4"); // in P2, the leading protein
    EXPECT_EQ(shared["Amino acid before"], "G");
    EXPECT_EQ(shared["Unique (Proteins)"], "no");
    EXPECT_EQ(shared["Experiment A"], "1");
    EXPECT_EQ(shared["Experiment B"], "0");

    // The design names each experiment once, with its raw file; experiments sort by name.
    EXPECT_EQ(folder.FormatExperimentalDesign(), "Name\tFraction\tExperiment\nraw/A.raw\t\tA\nraw/B.raw\t\tB\n");
}

TEST(ImportReaders, ReadEachEnginesRowsAndCountTheSkippedOnes)
{
    struct CExpectedRow {
        const char* m_pSequence;
        const char* m_pProteins;
        const char* m_pExperiment;
        bool m_bUnique;
        bool m_bSameSpectrum;
    };
    struct CCase {
        EEngine m_eEngine;
        std::string m_strText;
        long long m_iRead, m_iKept, m_iDecoy, m_iContaminant, m_iUnparsable, m_iAboveQ;
        std::vector<CExpectedRow> m_vRows;
    };
    const CCase aCases[] = {
        {EEngine::FragPipe,
         "Spectrum\tSpectrum File\tPeptide\tModified Peptide\tProtein\tMapped Proteins\tIs Unique\n"
         "A1.00010.00010.2\tinteract-A1.pep.xml\tPEPMK\tn[43]PEPM[147]K\tP1\tP2, P3\tfalse\n"
         "A1.00011.00011.2\tinteract-A1.pep.xml\tPEPMK\t\trev_P1\t\ttrue\n"      // decoy
         "B2.00012.00012.3\tinteract-B2.pep.xml\tAAAK\t\tcontam_K1\t\ttrue\n"    // contaminant
         "B2.00013.00013.3\tinteract-B2.pep.xml\tAAAK\tAA[99\tP1\t\ttrue\n"      // unclosed bracket
         "B2.00014.00014.3\tinteract-B2.pep.xml\tAAAK\tAAAC[160]K\tP1\t\ttrue\n" // disagrees with Peptide
         "\n"
         "B2.00015.00015.3\tinteract-B2.pep.xml\tAAAK\t\tP1\trev_P9, contam_K2\ttrue\n",
         6,
         2,
         1,
         1,
         2,
         0,
         {{"PEPMK", "P1;P2;P3", "A1", false, false}, {"AAAK", "P1", "B2", true, false}}},
        {EEngine::DiaNN,
         "File.Name\tProtein.Ids\tModified.Sequence\tStripped.Sequence\tQ.Value\tProteotypic\n"
         "D:\\Raw\\x_a.mzML.dia\tQ1;Q2\tAC(UniMod:4)K\tACK\t0.001\t0\n"
         "D:\\Raw\\x_a.mzML.dia\tQ1\t(UniMod:1)ACK\tACK\t0.02\t1\n" // above 0.01
         "/data/x_b.raw\tQ1\tACK\tACK\t0.005\t1\n",
         3,
         2,
         0,
         0,
         0,
         1,
         {{"ACK", "Q1;Q2", "x_a", false, false}, {"ACK", "Q1", "x_b", true, false}}},
        {EEngine::Sage,
         "peptide\tproteins\tfilename\tlabel\tspectrum_q\n"
         "[+229.1629]-PEPM[+15.9949]K\tS1;S2\trun1.mzML\t1\t0.001\n"
         "PEPK-[+0.98]\tS1\trun1.mzML\t1\t0.2\n" // above 0.01
         "PEPK\tS1\trun2.mzML.gz\t-1\t0.001\n"   // decoy by label
         "PEPK\tS1\trun2.mzML.gz\t1\t0.001\n",
         4,
         2,
         1,
         0,
         0,
         1,
         {{"PEPMK", "S1;S2", "run1", false, false}, {"PEPK", "S1", "run2", true, false}}},
        {EEngine::Percolator,
         "PSMId\tscore\tq-value\tposterior_error_prob\tpeptide\tproteinIds\n"
         "A3_32017_2_1\t1\t0.001\t0.01\t-.GGM[16]K.-\tT1\tT2\n"   // ragged: two proteins
         "B1_5_2_1\t1\t0.5\t0.2\tK.GGK.A\tT1\n"                   // above 0.01
         "C1_7_2_1\t1\t0.001\t0.01\t-.GGK.-\tREV__T1\n"           // decoy
         "C1_8_2_1\t1\t0.001\t0.01\t-.GGK.-\tCON__K1\tREV__T1\n", // contaminant
         4,
         1,
         1,
         1,
         0,
         1,
         {{"GGMK", "T1;T2", "A3", false, false}}},
        {EEngine::MzTab,
         "MTD\tmzTab-version\t1.0.0\n"
         "MTD\tms_run[1]-location\tfile:///data/runA.raw\n"
         "PRH\taccession\n"
         "PRT\tM1\n"
         "PSH\tsequence\tPSM_ID\taccession\tunique\tmodifications\tspectra_ref\topt_global_cv_MS:1002217_decoy_peptide\n"
         "PSM\tPEPK\t1\tM1\t0\tnull\tms_run[1]:index=5\t0\n"
         "PSM\tPEPK\t1\tM2\t0\tnull\tms_run[1]:index=5\t0\n" // the same PSM, another protein
         "PSM\tDEK\t2\tM1\t1\tnull\tms_run[2]:index=6\t1\n", // decoy by the flag
         3,
         2,
         1,
         0,
         0,
         0,
         {{"PEPK", "M1", "runA", false, false}, {"PEPK", "M2", "runA", false, true}}},
    };
    for (const CCase& c : aCases) {
        SCOPED_TRACE(EngineName(c.m_eEngine));
        const CReadResult result = ReadText(c.m_eEngine, c.m_strText);
        const CImportTally& tally = result.m_tally;
        EXPECT_EQ(tally.m_iRowsRead, c.m_iRead);
        EXPECT_EQ(tally.m_iRowsKept, c.m_iKept);
        EXPECT_EQ(tally.Skipped(ESkipReason::Decoy), c.m_iDecoy);
        EXPECT_EQ(tally.Skipped(ESkipReason::Contaminant), c.m_iContaminant);
        EXPECT_EQ(tally.Skipped(ESkipReason::UnparsableModification), c.m_iUnparsable);
        EXPECT_EQ(tally.Skipped(ESkipReason::AboveQValue), c.m_iAboveQ);
        EXPECT_EQ(tally.m_iRowsRead, tally.m_iRowsKept + tally.SkippedTotal());
        ASSERT_EQ(result.m_vRows.size(), c.m_vRows.size());
        for (size_t i = 0; i < c.m_vRows.size(); ++i) {
            const CPsmRow& row = result.m_vRows[i];
            EXPECT_EQ(row.m_strSequence, c.m_vRows[i].m_pSequence) << "row " << i;
            EXPECT_EQ(Join(row.m_vProteins), c.m_vRows[i].m_pProteins) << "row " << i;
            EXPECT_EQ(row.m_strExperiment, c.m_vRows[i].m_pExperiment) << "row " << i;
            EXPECT_EQ(row.m_bUnique, c.m_vRows[i].m_bUnique) << "row " << i;
            EXPECT_EQ(row.m_bSameSpectrum, c.m_vRows[i].m_bSameSpectrum) << "row " << i;
        }
    }
}

TEST(ImportReaders, PrefixOptionsReplaceTheEnginesOwn)
{
    CImportOptions options;
    options.m_strDecoyPrefix = "DECOY_";
    options.m_strContaminantPrefix = "CONT_";
    options.m_dMaxQValue = 0.6;
    const CReadResult result = ReadText(EEngine::Percolator,
                                        "PSMId\tscore\tq-value\tposterior_error_prob\tpeptide\tproteinIds\n"
                                        "A_1_2_1\t1\t0.5\t0\t-.GGK.-\tDECOY_T1\n"
                                        "A_2_2_1\t1\t0.5\t0\t-.GGK.-\tCONT_T1\n"
                                        "A_3_2_1\t1\t0.5\t0\t-.GGK.-\tREV__T1\n", // a protein like any other now
                                        options);
    EXPECT_EQ(result.m_tally.Skipped(ESkipReason::Decoy), 1);
    EXPECT_EQ(result.m_tally.Skipped(ESkipReason::Contaminant), 1);
    ASSERT_EQ(result.m_vRows.size(), 1u);
    EXPECT_EQ(Join(result.m_vRows[0].m_vProteins), "REV__T1");
}

TEST(ImportReaders, RefuseWrongEngineAndTruncatedFilesNamingColumnsAndLine)
{
    const std::string strDiaNNHeader =
        "File.Name\tProtein.Ids\tModified.Sequence\tStripped.Sequence\tQ.Value\tProteotypic\n";
    struct CCase {
        EEngine m_eEngine;
        std::string m_strText;
        std::string m_strMessage;
    };
    const CCase aCases[] = {
        {EEngine::FragPipe, strDiaNNHeader + "a\tb\tc\td\t0\t1\n",
         "fixture.tsv:1: not a FragPipe psm.tsv: the header lacks the columns \"Spectrum\", \"Spectrum File\", "
         "\"Peptide\", \"Protein\", \"Mapped Proteins\", \"Is Unique\""},
        {EEngine::Percolator, strDiaNNHeader,
         "fixture.tsv:1: not a Percolator PSM table: the header lacks the columns \"PSMId\", \"q-value\", \"peptide\", "
         "\"proteinIds\""},
        // A header cut inside its third column.
        {EEngine::Sage, "peptide\tproteins\tfilen",
         "fixture.tsv:1: not a Sage results.sage.tsv: the header lacks the columns \"filename\", \"label\", \"spectrum_q\""},
        {EEngine::DiaNN, strDiaNNHeader.substr(0, strDiaNNHeader.find("\tProteotypic")) + "\n",
         "fixture.tsv:1: not a DIA-NN report: the header lacks the column \"Proteotypic\""},
        // The last row cut short after its third field (line 3).
        {EEngine::DiaNN, strDiaNNHeader + "r.raw\tQ1\tACK\tACK\t0.001\t1\nr.raw\tQ1\tAC",
         "fixture.tsv:3: the row has 3 fields where the header has 6 and no line feed ends it: the file is cut short"},
        {EEngine::MzTab, "MTD\tmzTab-version\t1.0.0\nPSM\tPEPK\t1\n", "fixture.tsv:2: a PSM row before the PSH header"},
        {EEngine::MzTab, "MTD\tmzTab-version\t1.0.0\n", "lacks the column \"PSH\""},
        {EEngine::FragPipe, "", "fixture.tsv: empty file"},
    };
    for (const CCase& c : aCases) {
        SCOPED_TRACE(c.m_strMessage);
        try {
            ReadText(c.m_eEngine, c.m_strText);
            ADD_FAILURE() << "the file was read";
        } catch (const CImportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.m_strMessage), std::string::npos) << e.what();
        }
    }
}

// The real tables: rows read, kept and skipped as their provenance notes count them, and rows of the
// written table checked against the source by hand.
struct CRealSet {
    const char* m_pName;
    EEngine m_eEngine;
    std::vector<std::string> m_vInputs; // relative to the data folder
    const char* m_pFasta;
    const char* m_pRule;
    long long m_iRead, m_iKept, m_iDecoy, m_iNoProtein, m_iAboveQ;
};

class ImportRealSets : public ::testing::TestWithParam<CRealSet> {};

TEST_P(ImportRealSets, AccountForEveryRowAndWriteARunnableFolder)
{
    const CRealSet& set = GetParam();
    const std::string strData = RealData();
    if (!fs::exists(strData + "/" + set.m_vInputs.front())) {
        GTEST_SKIP() << "the real tables are not in " << strData;
    }
    CIdentificationFolder folder;
    CImportTally total;
    const auto pReader = MakeEngineReader(set.m_eEngine, CImportOptions());
    for (const std::string& strInput : set.m_vInputs) {
        ReadEngineInput(
            *pReader, strData + "/" + strInput, [&](CPsmRow& row) { folder.Add(row); }, total,
            [](const std::string&, const CImportTally&) {});
    }
    if (set.m_pFasta != nullptr) {
        CRecordingReporter reporter;
        folder.Place(ReadFastaProteins(strData + "/" + set.m_pFasta, set.m_pRule, folder.Accessions(), reporter), total);
    }
    EXPECT_EQ(total.m_iRowsRead, set.m_iRead);
    EXPECT_EQ(total.m_iRowsKept, set.m_iKept);
    EXPECT_EQ(total.Skipped(ESkipReason::Decoy), set.m_iDecoy);
    EXPECT_EQ(total.Skipped(ESkipReason::NoProteinInFasta), set.m_iNoProtein);
    EXPECT_EQ(total.Skipped(ESkipReason::AboveQValue), set.m_iAboveQ);
    EXPECT_EQ(total.m_iRowsRead, total.m_iRowsKept + total.SkippedTotal());
    if (set.m_pFasta == nullptr) {
        return;
    }
    auto rows = ParseTable(folder.FormatPeptideTable());
    long long iCounted = 0;
    for (auto& [strSequence, row] : rows) {
        iCounted += std::stoll(row["MS/MS Count"]);
    }
    EXPECT_EQ(iCounted, set.m_iKept); // every kept row is one count (none of these repeats a spectrum)

    const std::string strName = set.m_pName;
    if (strName == "fragpipe") {
        // psm.tsv line 2: KEVPKQQAAYR, Prev AA R, Next AA N, Protein Start 34, End 44 in
        // HPRR4120251_poolB, "Is Unique" true; one PSM.
        auto& row = rows["KEVPKQQAAYR"];
        EXPECT_EQ(row["Proteins"], "HPRR4120251_poolB");
        EXPECT_EQ(row["Start position"], "34");
        EXPECT_EQ(row["End position"], "44");
        EXPECT_EQ(row["Amino acid before"], "R");
        EXPECT_EQ(row["Amino acid after"], "N");
        EXPECT_EQ(row["Unique (Groups)"], "yes");
        EXPECT_EQ(row["Experiment A1"], "1");
        // psm.tsv line 3: SAWTGHGHPTPQSK in HPRR2890041_poolA and (mapped) HPRR3950020_poolB, not unique.
        auto& shared = rows["SAWTGHGHPTPQSK"];
        EXPECT_EQ(shared["Proteins"], "HPRR2890041_poolA;HPRR3950020_poolB");
        EXPECT_EQ(shared["Start position"], "42");
        EXPECT_EQ(shared["Unique (Groups)"], "no");
    } else if (strName == "diann") {
        // AAAALAGGK: one precursor (charge 1) in each of the three runs, Protein.Ids P0C0T4;Q3E792,
        // Proteotypic 0.
        auto& row = rows["AAAALAGGK"];
        EXPECT_EQ(row["Proteins"], "P0C0T4;Q3E792");
        EXPECT_EQ(row["Experiment KL_Try_001_a"], "1");
        EXPECT_EQ(row["Unique (Groups)"], "no");
        // Its three precursors' times, in minutes as DIA-NN writes them, and the one iRT.
        std::vector<CRetentionObservation> vTimes;
        for (const CRetentionObservation& observation : folder.RetentionObservations()) {
            if (observation.m_strSequence == "AAAALAGGK") {
                vTimes.push_back(observation);
            }
        }
        ASSERT_EQ(vTimes.size(), 3u);
        EXPECT_EQ(vTimes[1].m_strRun, "D:\\Raw\\PXD010529\\KL_Try_001_b.mzML.dia");
        EXPECT_EQ(vTimes[1].m_iCharge, 1);
        EXPECT_DOUBLE_EQ(vTimes[1].m_dRetentionTime, 3.42883);
        EXPECT_DOUBLE_EQ(vTimes[1].m_dIRT, -5.93851);
    }
    if (strName == "fragpipe") {
        // psm.tsv line 2 (KEVPKQQAAYR): charge 3, "Retention" 632.0775 s.
        const std::vector<CRetentionObservation> vTimes = folder.RetentionObservations();
        ASSERT_EQ(vTimes.size(), static_cast<size_t>(set.m_iKept));
        EXPECT_EQ(vTimes[0].m_strSequence, "KEVPKQQAAYR");
        EXPECT_EQ(vTimes[0].m_iCharge, 3);
        EXPECT_DOUBLE_EQ(vTimes[0].m_dRetentionTime, 632.0775 / 60.0);
    }
}

// The DIA-NN report cut at 900,000 bytes, inside a row that still has enough fields for the columns
// read: refused as cut, with the line, instead of read as a whole table.
TEST(ImportReaders, ARealReportCutShortIsRefused)
{
    const std::string strPath = RealData() + "/diann-yeast-rpackage/diann_report.tsv";
    if (!fs::exists(strPath)) {
        GTEST_SKIP() << "the real tables are not in " << RealData();
    }
    const std::string strCut = ReadFile(strPath).substr(0, 900000);
    const long long iLine = std::count(strCut.begin(), strCut.end(), '\n') + 1;
    const std::string strReason = RefusalOf([&] { ReadText(EEngine::DiaNN, strCut); });
    EXPECT_NE(strReason.find("fixture.tsv:" + std::to_string(iLine) + ": the row has "), std::string::npos) << strReason;
    EXPECT_NE(strReason.find("where the header has 40 and no line feed ends it: the file is cut short"), std::string::npos)
        << strReason;
}

// The shared FragPipe table comes from a search without a probability filter: 227 of its PSMs have a
// PeptideProphet probability below 0.9 (counted with awk), none below 0.5.
TEST(ImportReaders, TheFragPipeProbabilityFilterOnTheRealTable)
{
    const std::string strPath = RealData() + "/fragpipe-iprg2016-prest/psm.tsv";
    if (!fs::exists(strPath)) {
        GTEST_SKIP() << "the real tables are not in " << RealData();
    }
    CImportOptions options;
    options.m_dMinProbability = 0.9;
    const CReadResult filtered = ReadText(EEngine::FragPipe, ReadFile(strPath), options);
    EXPECT_EQ(filtered.m_tally.m_iRowsRead, 3125);
    EXPECT_EQ(filtered.m_tally.Skipped(ESkipReason::BelowProbability), 227);
    const CReadResult unfiltered = ReadText(EEngine::FragPipe, ReadFile(strPath));
    EXPECT_EQ(unfiltered.m_tally.Skipped(ESkipReason::BelowProbability), 0);
    EXPECT_TRUE(unfiltered.m_tally.m_vNotes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sets, ImportRealSets,
    ::testing::Values(
        // 3,125 PSMs: 60 rev_ decoys; 117 rows of FragPipe's contaminants, which are not in the FASTA.
        CRealSet{"fragpipe",
                 EEngine::FragPipe,
                 {"fragpipe-iprg2016-prest/psm.tsv"},
                 "fragpipe-iprg2016-prest/iprg2016_with_labels.fasta",
                 ">(\\S+)",
                 3125,
                 2948,
                 60,
                 117,
                 0},
        // 2,992 precursors, all at q <= 0.01; 48 rows whose peptide is in none of their proteins of
        // the (2020 Swiss-Prot) FASTA.
        CRealSet{"diann",
                 EEngine::DiaNN,
                 {"diann-yeast-rpackage/diann_report.tsv"},
                 "cptac-yeast-ups/2020_01_31_proteome_S_cerevisae.fasta",
                 ">[^|]*\\|([^|]*)\\|",
                 2992,
                 2944,
                 0,
                 48,
                 0},
        // 48,072 target rows (18,315 at q <= 0.01) and 31,081 decoy rows, zipped together.
        CRealSet{"percolator",
                 EEngine::Percolator,
                 {"percolator-iprg2016-prosit/percolator.zip"},
                 "percolator-iprg2016-prosit/db.fasta",
                 ">(\\S+)",
                 79153,
                 18315,
                 31081,
                 0,
                 29757},
        // 19 targets at q <= 0.01; 17 rows of 6 decoys and 11 targets above q = 0.01. No FASTA.
        CRealSet{"sage",
                 EEngine::Sage,
                 {"sage-small-tests/sage_v0_14.tsv", "sage-small-tests/sage_output.tsv"},
                 nullptr,
                 nullptr,
                 36,
                 19,
                 6,
                 0,
                 11},
        // 1,037 PSM rows, 2 flagged decoys. No FASTA.
        CRealSet{"mztab", EEngine::MzTab, {"mztab-maxquant-hla/test.mztab"}, nullptr, nullptr, 1037, 1035, 2, 0, 0},
        // mokapot 0.10 tables of a Sage search: 33,966 targets (23,215 at q <= 0.01, counted with awk
        // on "mokapot q-value") and 9,439 decoys, zipped with their FASTA (which is no table).
        CRealSet{"mokapot",
                 EEngine::Mokapot,
                 {"mokapot-sage-iprg2016/ms2rescore.zip"},
                 nullptr,
                 nullptr,
                 43405,
                 23215,
                 9439,
                 0,
                 10751},
        // A re-saved quantms mzTab: quoted protein lists kept whole; 2 flagged decoys, 468 rows of
        // "sp|CONTAMINANT_" proteins only, and 654 rows whose proteins the test FASTA (91.7 % of the
        // accessions) lacks. The independent check (import_real_check.py) agrees on the 8,787 kept.
        CRealSet{"mztab_quantms",
                 EEngine::MzTab,
                 {"mztab-quantms-pxd040438-plasma/PXD040438.mzTab"},
                 "mztab-quantms-pxd040438-plasma/Homo-sapiens.fasta",
                 ">(\\S+)",
                 9911,
                 8787,
                 2,
                 654,
                 0},
        // A DIA-NN report re-saved with commas and a byte-order mark: read as comma-separated, but
        // its header is one column out of step with its rows ("Stripped.Sequence" holds
        // "AADNNIPTK2"), so every row's two sequences disagree.
        CRealSet{"diann_commas",
                 EEngine::DiaNN,
                 {"diann-yeast-sciex-msstatsconvert/diann_input.tsv"},
                 nullptr,
                 nullptr,
                 64,
                 0,
                 0,
                 0,
                 0},
        // The DIA-NN 1.9 layout (with "Run"): 1,168 precursors, all at q <= 0.01. No FASTA.
        CRealSet{"diann19",
                 EEngine::DiaNN,
                 {"diann19-hye-proteobench/DIANN_1.9_beta_sample_report.tsv"},
                 nullptr,
                 nullptr,
                 1168,
                 1168,
                 0,
                 0,
                 0}),
    [](const ::testing::TestParamInfo<CRealSet>& info) { return std::string(info.param.m_pName); });
