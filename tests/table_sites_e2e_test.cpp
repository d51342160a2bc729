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
#include "tests/EndToEnd.h"
#include "tests/TestSupport.h"
#include "tests/HandMadePeptideTable.h"

using namespace testsupport;
using namespace handmadetable;

namespace {

} // namespace

// Runs the TrainCleavageModel program once per case on one shared directory, then compares its
// exit status, the exact text of both output streams and the files it leaves.
TEST(TableSites, ToolWritesTheSitesOfTablesAndRefusesATableWithoutWindows)
{
    CTempDir dir;
    WriteFile(dir.File("peptides.txt"), HandMadeTable());
    // This header has the other columns a table needs and lacks just the two window columns, so
    // the refusal can only be about those.
    WriteFile(dir.File("old.txt"), "Sequence\tProteins\tReverse\tContaminant\tMS/MS IDs\nAAK\tP1\t\t\t1\n");
    struct Case {
        std::vector<std::string> vArgs;
        int iStatus;
        std::string strStderr;
        // The file is ordered by the long site keys, not by the nine-mers: HWETRQZZZ precedes
        // LDNPRYVGS because GSKHWETRQ_______ sorts before MAKLDNPRYVGSKHWE.
        std::vector<std::string> vLists; // the sites listed, in file order (label and nine-mer)
    };
    // Rows are counted before any threshold applies, so the successful cases share this text and
    // differ only in the numbers appended to it. The rows add up: 6 used + 1 + 1 + 2 + 2 skipped =
    // 12.
    const std::string strSummary =
        dir.File("peptides.txt") +
        ": 12 peptide rows, 6 used (skipped: 1 decoy, 1 contaminant, 2 without a protein, 2 with fields or "
        "windows that do not fit, the first on line 12); 8 residues on each side of a peptide end; 4 K/R sites "
        "observed, ";
    const std::string strSaved = "Saved the table sites into " + dir.File("TableCleavageTrainXY.txt") + " and " +
                                 dir.File("TableCleavageSites.txt") + "\n";
    // YVGSKHWET has 2 spectra on its left, 1 on its right and 1 across it. The first case lists it
    // in neither class; limits of 1, 1 and 1 make it a cleavage site. LDNPRYVGS and HWETRQZZZ have
    // 2 across and none beside them, so they stay missed sites throughout.
    const Case aCases[] = {
        {{"--from-peptides", dir.File("peptides.txt"), "--sites-only", "--output", dir.Str()},
         0,
         strSummary + "1 cleavage sites and 2 likely missed sites\n" + strSaved,
         {"1 ZGMAKLDNP", "0 HWETRQZZZ", "0 LDNPRYVGS"}},
        // The thresholds named after the parameter file's keys: one spectrum across a cut is allowed.
        {{"--from-peptides", dir.File("peptides.txt"), "--sites-only", "--output", dir.Str(), "--min-left", "1",
          "--min-right", "1", "--max-miss", "1"},
         0,
         strSummary + "2 cleavage sites and 2 likely missed sites\n" + strSaved,
         {"1 YVGSKHWET", "1 ZGMAKLDNP", "0 HWETRQZZZ", "0 LDNPRYVGS"}},
        // The parameter file's spellings of older versions are still read, each with a note.
        {{"--from-peptides", dir.File("peptides.txt"), "--sites-only", "--output", dir.Str(), "--MinLeft", "1",
          "--MinRight=1", "--MaxMiss", "1"},
         0,
         "Note:\t--MinLeft is now spelt --min-left; the old spelling is still read for a while.\n"
         "Note:\t--MinRight is now spelt --min-right; the old spelling is still read for a while.\n"
         "Note:\t--MaxMiss is now spelt --max-miss; the old spelling is still read for a while.\n" +
             strSummary + "2 cleavage sites and 2 likely missed sites\n" + strSaved,
         {"1 YVGSKHWET", "1 ZGMAKLDNP", "0 HWETRQZZZ", "0 LDNPRYVGS"}},
        {{"--from-peptides", dir.File("old.txt"), "--sites-only", "--output", dir.Str()},
         1,
         "Error:\t" + dir.File("old.txt") +
             " has no column \"N-term cleavage window\": the sites are read from the columns \"N-term cleavage "
             "window\" and \"C-term cleavage window\", which older versions of the search engine do not write\n",
         {}},
    };
    for (const Case& c : aCases) {
        // The cases share the directory, so a list left by an earlier one would break the absence
        // check of the refused table. On the first pass there is no file, which remove reports by
        // returning false, not by throwing.
        std::filesystem::remove(dir.File("TableCleavageSites.txt"));
        const CRunResult result = RunCommand(ToolPath("TrainCleavageModel"), c.vArgs, dir.Str());
        EXPECT_EQ(result.m_iStatus, c.iStatus);
        EXPECT_EQ(result.m_strStderr, c.strStderr);
        EXPECT_EQ(result.m_strStdout, "");
        // With --sites-only no model may be fitted or saved, whether the run succeeds or not.
        EXPECT_FALSE(std::filesystem::exists(dir.File("CleavageModel.mat")));
        if (c.iStatus != 0) {
            EXPECT_FALSE(std::filesystem::exists(dir.File("TableCleavageSites.txt")));
            continue;
        }
        // Each listed site names its table, and the training file has one line per listed site.
        std::vector<std::string> vListed;
        std::istringstream iss(ReadFile(dir.File("TableCleavageSites.txt")));
        std::string strLine;
        std::getline(iss, strLine);
        // getline drops the line end, which the header constant includes, so it is put back before
        // comparing.
        EXPECT_EQ(strLine + "\n", kTableSiteListHeader);
        while (std::getline(iss, strLine)) {
            const std::vector<std::string> vFields = SplitString(strLine, '\t');
            // The fields are key, nine-mer, table, label, then left, right and missed counts. A
            // wrong number ends the whole test here, before the indexing below could run past the
            // vector.
            ASSERT_EQ(vFields.size(), 7u);
            EXPECT_EQ(vFields[2], dir.File("peptides.txt"));
            vListed.push_back(vFields[3] + " " + vFields[1]);
        }
        EXPECT_EQ(vListed, c.vLists);
        const std::string strTrain = ReadFile(dir.File("TableCleavageTrainXY.txt"));
        // Counting line ends also requires the last line to be terminated: 3 for the first case, 4
        // for the next two.
        EXPECT_EQ(static_cast<size_t>(std::count(strTrain.begin(), strTrain.end(), '\n')), c.vLists.size());
    }
}
