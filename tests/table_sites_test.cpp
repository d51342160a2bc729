// Clear cleavage and missed sites counted from the peptide table alone, through the residue windows
// the search engine writes around each peptide end.
#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cleavage/TableSites.h"
#include "cleavage/predictor/TableTrainSet.h"
#include "common/Text.h"
#include "input/TableText.h"
#include "tests/TestSupport.h"
#include "tests/HandMadePeptideTable.h"

using namespace testsupport;
using namespace handmadetable;

namespace {

CTableSiteCounts Count(const std::string& strText, const CTableRowFilter& filter = CTableRowFilter())
{
    CTableSiteCounts counts;
    EXPECT_NO_THROW(counts = CountTableSites(strText, "peptides.txt", filter));
    return counts;
}

} // namespace

TEST(TableSites, CountsObservationsWeightedBySpectraAndSkipsRowsAsTheRunDoes)
{
    const CTableSiteCounts counts = Count(HandMadeTable());
    EXPECT_EQ(counts.m_iWindowLength, 16u);
    EXPECT_EQ(counts.m_iRowNum, 12u);
    EXPECT_EQ(counts.m_iUsedRowNum, 6u);
    EXPECT_EQ(counts.m_iDecoyRowNum, 1u);
    EXPECT_EQ(counts.m_iContaminantRowNum, 1u);
    EXPECT_EQ(counts.m_iNoProteinRowNum, 2u);
    EXPECT_EQ(counts.m_iMalformedRowNum, 2u);
    EXPECT_EQ(counts.m_iFirstMalformedLine, 12u);

    // Keyed by 7 residues before the site, the site, 8 after; '_' beyond the protein ends.
    struct Expected {
        std::string strSite;
        long long iLeft, iRight, iMissed;
    };
    const Expected aExpected[] = {
        {"____GMAKLDNPRYVG", 3, 2, 0},
        {"MAKLDNPRYVGSKHWE", 0, 0, 2},
        {"NPRYVGSKHWETRQ__", 2, 1, 1},
        {"GSKHWETRQ_______", 0, 0, 2},
    };
    ASSERT_EQ(counts.m_mapSites.size(), 4u);
    for (const Expected& e : aExpected) {
        const auto it = counts.m_mapSites.find(e.strSite);
        ASSERT_NE(it, counts.m_mapSites.end()) << e.strSite;
        EXPECT_EQ(it->second.m_iLeft, e.iLeft) << e.strSite;
        EXPECT_EQ(it->second.m_iRight, e.iRight) << e.strSite;
        EXPECT_EQ(it->second.m_iMissed, e.iMissed) << e.strSite;
    }

    // Without contaminant removal the row of CON__X;CON__Y counts: its LDNPR adds one spectrum to
    // the right of site 3 and the left of site 8.
    CTableRowFilter keepAll;
    keepAll.m_bIfExistContaminantProtein = false;
    const CTableSiteCounts all = Count(HandMadeTable(), keepAll);
    EXPECT_EQ(all.m_iNoProteinRowNum, 1u);
    EXPECT_EQ(all.m_mapSites.at("____GMAKLDNPRYVG").m_iRight, 3);
    EXPECT_EQ(all.m_mapSites.at("MAKLDNPRYVGSKHWE").m_iLeft, 1);
}

TEST(TableSites, ThresholdsDecideTheClearSites)
{
    const CTableSiteCounts counts = Count(HandMadeTable());
    struct Case {
        const char* pName;
        CSiteThresholds thresholds;
        std::vector<std::string> vExpected; // label and key, in output order
    };
    const Case aCases[] = {
        // The example's thresholds: site 3 cut; sites 18 and 8 missed. Each class is in the byte order
        // of the keys ('G' < 'M' < 'N' < '_').
        {"2/2/0 and 2/0/0", {2, 2, 0, 2, 0, 0}, {"1 ____GMAKLDNPRYVG", "0 GSKHWETRQ_______", "0 MAKLDNPRYVGSKHWE"}},
        // Site 3 has only two spectra on its right.
        {"MinRight 3", {2, 3, 0, 2, 0, 0}, {"0 GSKHWETRQ_______", "0 MAKLDNPRYVGSKHWE"}},
        // Allowing one spectrum across a cut makes site 13 a cleavage site.
        {"MaxMiss 1",
         {1, 1, 1, 2, 0, 0},
         {"1 NPRYVGSKHWETRQ__", "1 ____GMAKLDNPRYVG", "0 GSKHWETRQ_______", "0 MAKLDNPRYVGSKHWE"}},
        // Overlapping thresholds list site 13 in both classes, as the run does.
        {"both",
         {1, 1, 1, 1, 2, 1},
         {"1 NPRYVGSKHWETRQ__", "1 ____GMAKLDNPRYVG", "0 GSKHWETRQ_______", "0 MAKLDNPRYVGSKHWE", "0 NPRYVGSKHWETRQ__"}},
        {"MinMiss 3", {2, 2, 0, 3, 0, 0}, {"1 ____GMAKLDNPRYVG"}},
    };
    for (const Case& c : aCases) {
        std::vector<std::string> vGot;
        for (const CTableSite& site : ClassifyTableSites(counts, c.thresholds)) {
            vGot.push_back(std::to_string(site.m_iLabel) + " " + site.m_strSite);
        }
        EXPECT_EQ(vGot, c.vExpected) << c.pName;
    }
}

TEST(TableSites, TrainingLinesAndSiteListOfATable)
{
    CTableTrainSet tableSet;
    ASSERT_NO_THROW(tableSet =
                        BuildTableTrainSet(HandMadeTable(), "run/peptides.txt", CTableRowFilter(), CSiteThresholds()));
    // The nine-mers around the sites; 'Z' pads the protein's ends as in the run's own encoding.
    std::string strList = kTableSiteListHeader;
    AppendTableSiteList(strList, tableSet);
    EXPECT_EQ(strList, std::string(kTableSiteListHeader) + "____GMAKLDNPRYVG\tZGMAKLDNP\trun/peptides.txt\t1\t3\t2\t0\n"
                                                           "GSKHWETRQ_______\tHWETRQZZZ\trun/peptides.txt\t0\t0\t0\t2\n"
                                                           "MAKLDNPRYVGSKHWE\tLDNPRYVGS\trun/peptides.txt\t0\t0\t0\t2\n");

    // ZGMAKLDNP: Z, G, M, A in blocks 0-3 and L, D, N, P in blocks 4-7 (letter order ANKDCQEGIRLMFPSTWYVHZ).
    std::string strLines;
    AppendTableTrainLines(strLines, tableSet);
    const std::string strFirst = strLines.substr(0, strLines.find('\n') + 1);
    std::string strExpected;
    for (int i = 0; i < 168; ++i) {
        const bool bOne = i == 20 || i == 21 + 7 || i == 42 + 11 || i == 63 + 0 || i == 84 + 10 || i == 105 + 3 ||
                          i == 126 + 1 || i == 147 + 13;
        strExpected += bOne ? "1\t" : "0\t";
    }
    EXPECT_EQ(strFirst, strExpected + "1\n");
    EXPECT_EQ(std::count(strLines.begin(), strLines.end(), '\n'), 3);
    EXPECT_EQ(tableSet.m_trainSet.m_iPositiveNum, 1u);
    EXPECT_EQ(tableSet.m_trainSet.m_iNegativeNum, 2u);
}

TEST(TableSites, TablesThatCannotGiveSites)
{
    struct Case {
        std::string strText;
        std::string strError;
    };
    const Case aCases[] = {
        {"Sequence\tProteins\tReverse\tPotential contaminant\tMS/MS IDs\nAAK\tP1\t\t\t1\n",
         "t.txt has no column \"N-term cleavage window\": the sites are read from the columns \"N-term cleavage "
         "window\" and \"C-term cleavage window\", which older versions of the search engine do not write"},
        {"Sequence\tN-term cleavage window\tProteins\tReverse\tContaminant\tMS/MS IDs\n",
         "t.txt has no column \"C-term cleavage window\": the sites are read from the columns \"N-term cleavage "
         "window\" and \"C-term cleavage window\", which older versions of the search engine do not write"},
        {"Sequence\tN-term cleavage window\tC-term cleavage window\tProteins\tReverse\tMS/MS IDs\n",
         "t.txt has no column \"Potential contaminant\" (nor the older \"Contaminant\")"},
        {"Sequence\tN-term cleavage window\tC-term cleavage window\tReverse\tContaminant\tMS/MS IDs\n",
         "t.txt has no column \"Proteins\""},
        {kHeader + Row(4, 5, "", "8", "+"), "t.txt has no peptide row with usable cleavage windows"},
        {"", "t.txt has no header line"},
    };
    for (const Case& c : aCases) {
        EXPECT_EQ(ThrownReason([&] { CountTableSites(c.strText, "t.txt", CTableRowFilter()); }), c.strError);
    }
}

TEST(TableSites, WiderWindowsGiveLongerKeysAndTheSameNineMer)
{
    // Fifteen residues on each side, as newer tables write them: the key of site 3 holds 14 residues
    // before it; its nine-mer is the one the narrow windows give.
    const std::string strRow = "LDNPR\t" + Residues(4 - 15, 30) + "\t" + Residues(9 - 15, 30) + "\tP1\t\t\t1;2\n";
    const CTableSiteCounts counts = Count(kHeader + strRow);
    EXPECT_EQ(counts.m_iWindowLength, 30u);
    const std::string strKey = Residues(3 - 14, 30);
    ASSERT_EQ(counts.m_mapSites.count(strKey), 1u);
    EXPECT_EQ(counts.m_mapSites.at(strKey).m_iRight, 2);
    EXPECT_EQ(TableSiteNineMer(strKey), "ZGMAKLDNP");
}

TEST(TableText, PicksThePeptideTableOfAnArchive)
{
    std::string strError;
    EXPECT_EQ(PeptideTableMember(
                  {"TESTDATA/", "__MACOSX/TESTDATA/._peptides.txt", "TESTDATA/peptides.txt", "TESTDATA/proteinGroups.txt"},
                  strError),
              "TESTDATA/peptides.txt");
    EXPECT_EQ(PeptideTableMember({"Peptides.txt"}, strError), "Peptides.txt");
    EXPECT_EQ(PeptideTableMember({"a/peptides.txt", "b/peptides.txt"}, strError), "");
    EXPECT_EQ(strError,
              "the archive holds 2 files named peptides.txt (a/peptides.txt, b/peptides.txt); unpack the one to use");
    EXPECT_EQ(PeptideTableMember({"evidence.txt"}, strError), "");
    EXPECT_EQ(strError, "the archive holds no peptides.txt");
}

TEST(TableText, ReadsAPlainTableAndOneInsideAZip)
{
    CTempDir dir;
    const std::string strTable = HandMadeTable();
    WriteFile(dir.File("peptides.txt"), strTable);

    // A deflated archive with a Mac resource fork beside the table, as repositories hold them.
    const std::string strZip = dir.File("run.zip");
    int iError = 0;
    zip_t* pZip = zip_open(strZip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &iError);
    ASSERT_NE(pZip, nullptr);
    const std::string strFork = "fork";
    zip_source_t* pFork = zip_source_buffer(pZip, strFork.data(), strFork.size(), 0);
    zip_source_t* pTable = zip_source_buffer(pZip, strTable.data(), strTable.size(), 0);
    ASSERT_GE(zip_file_add(pZip, "__MACOSX/TESTDATA/._peptides.txt", pFork, ZIP_FL_ENC_UTF_8), 0);
    ASSERT_GE(zip_file_add(pZip, "TESTDATA/peptides.txt", pTable, ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(pZip), 0);

    std::string strText;
    std::string strName;
    std::string strError;
    ASSERT_TRUE(ReadTableText(dir.File("peptides.txt"), strText, strName, strError)) << strError;
    EXPECT_EQ(strText, strTable);
    EXPECT_EQ(strName, dir.File("peptides.txt"));
    ASSERT_TRUE(ReadTableText(strZip, strText, strName, strError)) << strError;
    EXPECT_EQ(strText, strTable);
    EXPECT_EQ(strName, strZip + ":TESTDATA/peptides.txt");

    EXPECT_FALSE(ReadTableText(dir.File("absent.txt"), strText, strName, strError));
    EXPECT_EQ(strError, "Cannot open " + dir.File("absent.txt"));
    WriteFile(dir.File("broken.zip"), "PK\x03\x04 this is no archive");
    EXPECT_FALSE(ReadTableText(dir.File("broken.zip"), strText, strName, strError));
    EXPECT_EQ(strError.rfind("cannot open the zip archive " + dir.File("broken.zip") + ": ", 0), 0u) << strError;
}
