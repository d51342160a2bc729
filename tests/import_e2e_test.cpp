// ImportIdentification end to end: a FragPipe table made here is converted, and the run reads the
// converted folder through to the detectability sets with the shipped default cleavage model; bad
// inputs end with status 1 and the file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const char* const kProteins[] = {
    "MFQCDYEPCWHCKSDIDYSCEICQCKYFMSFYKYGEHPEYDCHRSNTTPMIGIDMWVNRDEWSGNFVSCKNNPVTDDLVDCMTMRATPGEVCHMFIR",
    "MVDGTQYLFSYLSRIFDGFIIAVGLMKSYPNFWCTRQQEVQCHDHTGEREAFYEPKHQFLPPVKVTVVMDFKLVGWAHWPFYARLWPGPIYR",
    "MHIQIHWVPAKVLHPTPPDIEKHNHVAVPDEQHVGRDQTQDGGFAFTKPFYYFAAEWFSHHKHMWINLYSFCRWSWFYFWWATGAFKVEYCNWWYR",
    "MYCIHLCERADTNWWHLTWYVWIRHTFSEQTNDISDHMKPFLFTIEQRIGSWQNSHRDPANYTTAQNWRDEIEDLLCGLFSLQKWVNDLCGSDLADLDK",
    "MLETANYSRCWIEGLCGKMWHMTWGLPARAAWYHWRTESVYQWMHKHFQPCFADLSGKQWMIMCTKLTALPNYNKMHPGANRVLWHIWAK",
    "MDFQCQAMMIDKNVFMFCWSWFWWKDACFPEQTYKYIVLATKYDWDVLDLIHITVQKMCHDFNLMFAVCVRHVMWMTTRYHMDVAMRWTLQHHDK",
    "MWLPFWLEPKVQAGAVTQMFSPQRNANNQEHKLPDQQDPSLCRCMFILSWRPSAQYYHDCRFMVCYFGVSNMMLRIMVYQEGGDHWVKNTSFYHIDGNYDNK",
    "MLHASQSWHQLNKLPFWWHDLIQQTSRFCSVVAKWTTIEIFFWETDKFICMFLREDMWHQLKAYMTLNKWIYIASMCAHVSDRSPIVCNSPQK",
};

// The tryptic peptides of a protein: cut after K or R unless P follows.
std::vector<std::string> Digest(const std::string& strProtein)
{
    std::vector<std::string> vPeptides;
    size_t iStart = 0;
    for (size_t i = 0; i < strProtein.size(); ++i) {
        const bool bCut =
            (strProtein[i] == 'K' || strProtein[i] == 'R') && (i + 1 == strProtein.size() || strProtein[i + 1] != 'P');
        if (bCut || i + 1 == strProtein.size()) {
            vPeptides.push_back(strProtein.substr(iStart, i + 1 - iStart));
            iStart = i + 1;
        }
    }
    return vPeptides;
}

// A FragPipe psm.tsv: every peptide of 7 to 30 residues in three PSMs (two in run A1, one in B1),
// each pair of neighbouring peptides joined (one missed cleavage) in two PSMs of A1, one decoy and
// one contaminant PSM. iRows gets the data rows written.
std::string MakePsmTable(int& iRows)
{
    std::ostringstream oss;
    oss << "Spectrum\tSpectrum File\tPeptide\tModified Peptide\tProtein\tMapped Proteins\tIs Unique\n";
    int iScan = 0;
    iRows = 0;
    const auto add = [&](const std::string& strRun, const std::string& strPeptide, const std::string& strModified,
                         const std::string& strProtein) {
        ++iScan;
        oss << strRun << '.' << iScan << '.' << iScan << ".2\tinteract-" << strRun << ".pep.xml\t" << strPeptide << '\t'
            << strModified << '\t' << strProtein << "\t\ttrue\n";
        ++iRows;
    };
    for (size_t p = 0; p < std::size(kProteins); ++p) {
        const std::string strProtein = "PROT" + std::to_string(p + 1);
        const std::vector<std::string> vPeptides = Digest(kProteins[p]);
        for (size_t i = 0; i < vPeptides.size(); ++i) {
            const std::string& strPeptide = vPeptides[i];
            if (strPeptide.size() >= 7 && strPeptide.size() <= 30) {
                add("A1", strPeptide, "", strProtein);
                add("A1", strPeptide, "n[43]" + strPeptide, strProtein);
                add("B1", strPeptide, "", strProtein);
            }
            if (i + 1 < vPeptides.size() && strPeptide.size() + vPeptides[i + 1].size() <= 30) {
                add("A1", strPeptide + vPeptides[i + 1], "", strProtein);
                add("A1", strPeptide + vPeptides[i + 1], "", strProtein);
            }
        }
    }
    add("A1", "AAAAAAK", "", "rev_PROT1");
    add("B1", "GGGGGGK", "", "contam_KRT1");
    return oss.str();
}

std::string MakeFasta()
{
    std::string strFasta;
    for (size_t p = 0; p < std::size(kProteins); ++p) {
        strFasta += ">PROT" + std::to_string(p + 1) + " made-up protein\n" + kProteins[p] + "\n";
    }
    return strFasta;
}

// The bundled example's parameters with this folder's inputs.
std::string MakeParameters()
{
    std::istringstream iss(ReadFile(SourcePath("examples/cptac-yeast-ups/parameters.txt")));
    std::string strLine;
    std::string strOut;
    while (std::getline(iss, strLine)) {
        if (strLine.rfind("IdentResultDirectoryPath=", 0) == 0) {
            strLine = "IdentResultDirectoryPath=\"ident\"";
        } else if (strLine.rfind("ProteinSequenceFilePath=", 0) == 0) {
            strLine = "ProteinSequenceFilePath=\"db.fasta\"";
        }
        strOut += strLine + "\n";
    }
    return strOut;
}

} // namespace

TEST(ImportIdentificationTool, ConvertedFragPipeTableRunsThroughWithTheDefaultModel)
{
    CTempDir dir;
    int iRows = 0;
    WriteFile(dir.File("psm.tsv"), MakePsmTable(iRows));
    WriteFile(dir.File("db.fasta"), MakeFasta());
    const CRunResult import =
        RunCommand(ToolPath("ImportIdentification"),
                   {"--engine", "fragpipe", "psm.tsv", "--fasta", "db.fasta", "--output", "ident"}, dir.Str());
    ASSERT_EQ(import.m_iStatus, 0) << import.m_strStderr;
    // Every row but the decoy and the contaminant is kept: all peptides come from the FASTA.
    EXPECT_NE(import.m_strStderr.find("All inputs: " + std::to_string(iRows) + " rows read, " + std::to_string(iRows - 2) +
                                      " kept, skipped: 1 decoy, 1 contaminant"),
              std::string::npos)
        << import.m_strStderr;
    EXPECT_EQ(ReadFile(dir.File("ident/experimentalDesignTemplate.txt")),
              "Name\tFraction\tExperiment\ninteract-A1.pep.xml\t\tA1\ninteract-B1.pep.xml\t\tB1\n");
    EXPECT_TRUE(fs::exists(dir.File("ident/peptides.txt")));
    EXPECT_FALSE(fs::exists(dir.File("ident/peptides.txt.part")));

    fs::create_directories(dir.File("result"));
    fs::copy_file(SourcePath("data/CleavageModel-default.mat"), dir.File("result/CleavageModel.mat"));
    fs::copy_file(SourcePath("data/aaindex.ini"), dir.File("aaindex.ini"));
    WriteFile(dir.File("parameters.txt"), MakeParameters());
    const CRunResult run = RunOrvan({"parameters.txt"}, dir.Str());
    EXPECT_EQ(run.m_iStatus, 0) << run.m_strStdout << run.m_strStderr;
    EXPECT_TRUE(fs::exists(dir.File("result/DetectabilityTrainData.txt")));
    EXPECT_TRUE(fs::exists(dir.File("result/DetectTestForAllPeptides.txt")));

    // The table trainer reads the converted windows, and every one of them fits its peptide.
    fs::create_directories(dir.File("sites"));
    const CRunResult sites =
        RunCommand(ToolPath("TrainCleavageModel"),
                   {"--from-peptides", "ident/peptides.txt", "--sites-only", "--output", "sites"}, dir.Str());
    EXPECT_EQ(sites.m_iStatus, 0) << sites.m_strStderr;
    EXPECT_TRUE(fs::exists(dir.File("sites/TableCleavageTrainXY.txt"))) << sites.m_strStderr;
    EXPECT_NE(sites.m_strStderr.find(" 0 with fields or windows that do not fit"), std::string::npos) << sites.m_strStderr;
}

TEST(ImportIdentificationTool, RefusesBadInputsWithFileAndLine)
{
    CTempDir dir;
    int iRows = 0;
    const std::string strTable = MakePsmTable(iRows);
    WriteFile(dir.File("psm.tsv"), strTable);
    // Cut inside the third data row (line 4): its first two fields remain.
    size_t iCut = 0;
    for (int i = 0; i < 3; ++i) {
        iCut = strTable.find('\n', iCut) + 1;
    }
    WriteFile(dir.File("cut.tsv"), strTable.substr(0, strTable.find('\t', strTable.find('\t', iCut) + 1)));
    WriteFile(dir.File("db.fasta"), MakeFasta());
    struct CCase {
        std::vector<std::string> m_vArgs;
        int m_iStatus;
        std::string m_strMessage;
    };
    const CCase aCases[] = {
        {{"--engine", "diann", "psm.tsv", "--fasta", "db.fasta", "-o", "out"},
         1,
         "psm.tsv:1: not a DIA-NN report: the header lacks the columns \"File.Name\", \"Protein.Ids\", "
         "\"Modified.Sequence\", \"Stripped.Sequence\", \"Q.Value\", \"Proteotypic\""},
        {{"--engine", "fragpipe", "cut.tsv", "--fasta", "db.fasta", "-o", "out"},
         1,
         "cut.tsv:4: the row has 2 fields where the header has 7 and no line feed ends it: the file is cut short"},
        {{"--engine", "fragpipe", "psm.tsv", "--fasta", "missing.fasta", "-o", "out"},
         1,
         "missing.fasta: cannot open the FASTA file"},
        {{"--engine", "fragpipe", "missing.tsv", "--fasta", "db.fasta", "-o", "out"},
         1,
         "missing.tsv: cannot open the file"},
        {{"--engine", "fragpipe", "psm.tsv", "--fasta", "db.fasta", "--rule", ">\\S+", "-o", "out"},
         1,
         "the identifier rule must be a regular expression with a capture group"},
        {{"--engine", "msfragger", "psm.tsv", "--fasta", "db.fasta", "-o", "out"}, 2, "--engine"},
    };
    for (const CCase& c : aCases) {
        SCOPED_TRACE(c.m_strMessage);
        const CRunResult result = RunCommand(ToolPath("ImportIdentification"), c.m_vArgs, dir.Str());
        EXPECT_EQ(result.m_iStatus, c.m_iStatus) << result.m_strStderr;
        EXPECT_NE(result.m_strStderr.find(c.m_strMessage), std::string::npos) << result.m_strStderr;
        EXPECT_FALSE(fs::exists(dir.File("out/peptides.txt")));
    }
}
