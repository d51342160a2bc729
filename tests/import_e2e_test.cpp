// ImportIdentification end to end: a FragPipe table made here is converted, and the run reads the
// converted folder through to the detectability sets with the shipped default cleavage model; bad
// inputs end with status 1 and the file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/EndToEnd.h"
#include "TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Derives a FASTA database and a matching psm.tsv from one set of made-up sequences, then runs the
// tools on them as separate commands. MakePsmTable digests each sequence and reports how many rows
// it wrote, which gives the first test its expected counts; MakeFasta numbers the proteins the
// same way, so the table's names can be found in the database. The import has to come first there,
// because both the main run and the table trainer read the folder it writes. The second test
// spoils one input or argument at a time and expects a refusal.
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
    // Start of the peptide still open. With "AKPGRC" the K is passed over because P follows, the R
    // closes "AKPGR" and moves this to 5, and the end of the string closes "C".
    size_t iStart = 0;
    for (size_t i = 0; i < strProtein.size(); ++i) {
        const bool bCut =
            (strProtein[i] == 'K' || strProtein[i] == 'R') && (i + 1 == strProtein.size() || strProtein[i + 1] != 'P');
        // The last residue closes a peptide even when it is no K or R, so the pieces joined
        // together give the whole protein again.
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
    // One counter serves both runs, so no two rows share a spectrum name and none can pass for a
    // repeat of another.
    int iScan = 0;
    iRows = 0;
    // Mapped Proteins stays empty and Is Unique is true in each row, so the protein given here is
    // the only one a peptide is assigned to.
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
                // The N-terminal mass changes only the notation: the row still belongs to the same
                // plain sequence as the one before it.
                add("A1", strPeptide, "n[43]" + strPeptide, strProtein);
                add("B1", strPeptide, "", strProtein);
            }
            // The index test comes first because the last peptide has no right neighbour. Only the
            // joined length is limited, so a peptide too short for a row of its own, such as one
            // of 2 residues, can still appear as part of a pair.
            if (i + 1 < vPeptides.size() && strPeptide.size() + vPeptides[i + 1].size() <= 30) {
                add("A1", strPeptide + vPeptides[i + 1], "", strProtein);
                add("A1", strPeptide + vPeptides[i + 1], "", strProtein);
            }
        }
    }
    // These two rows differ from the rest by the prefix of their protein name, and they are the 2
    // that the first test subtracts from iRows.
    add("A1", "AAAAAAK", "", "rev_PROT1");
    add("B1", "GGGGGGK", "", "contam_KRT1");
    return oss.str();
}

std::string MakeFasta()
{
    std::string strFasta;
    for (size_t p = 0; p < std::size(kProteins); ++p) {
        // The names must stay equal to those MakePsmTable writes, or the import would find no
        // protein for the peptides.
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
        // rfind with position 0 matches only at the start of the line, so a key mentioned further
        // along is left alone. A key the example does not have is not added.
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
    // Fatal, unlike most checks below, because the later steps have nothing to read without the
    // converted folder.
    ASSERT_EQ(import.m_iStatus, 0) << import.m_strStderr;
    // Every row but the decoy and the contaminant is kept: all peptides come from the FASTA.
    EXPECT_NE(import.m_strStderr.find("All inputs: " + std::to_string(iRows) + " rows read, " + std::to_string(iRows - 2) +
                                      " kept, skipped: 1 decoy, 1 contaminant"),
              std::string::npos)
        << import.m_strStderr;
    // The experiment names A1 and B1 are taken from the run names, without "interact-" and
    // ".pep.xml".
    EXPECT_EQ(ReadFile(dir.File("ident/experimentalDesignTemplate.txt")),
              "Name\tFraction\tExperiment\ninteract-A1.pep.xml\t\tA1\ninteract-B1.pep.xml\t\tB1\n");
    EXPECT_TRUE(fs::exists(dir.File("ident/peptides.txt")));
    EXPECT_FALSE(fs::exists(dir.File("ident/peptides.txt.part")));

    // The folder must exist before the copy, since copy_file creates no directories. The model
    // also has to be in place, under the name CleavageModel.mat, before the run starts.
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
    // The leading space matters: without it a count such as 10 would match as well.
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

namespace {

// A DIA-NN report of the made-up proteins under bare accessions (P10001 ... for PROT1 ..., and the
// UPS-style P99999ups for the last), two precursors of each peptide in one run, with times.
std::string MakeDiaNNReport(int& iRows)
{
    std::string strReport = "File.Name\tProtein.Ids\tModified.Sequence\tStripped.Sequence\tPrecursor.Charge\tQ.Value\t"
                            "Proteotypic\tRT\tiRT\n";
    iRows = 0;
    for (size_t p = 0; p < std::size(kProteins); ++p) {
        const std::string strAccession = p + 1 == std::size(kProteins) ? "P99999ups" : "P1000" + std::to_string(p + 1);
        for (const std::string& strPeptide : Digest(kProteins[p])) {
            if (strPeptide.size() < 7 || strPeptide.size() > 30) {
                continue;
            }
            for (int iCharge = 2; iCharge <= 3; ++iCharge) {
                strReport += "D:\\raw\\R1.mzML.dia\t" + strAccession + "\t" + strPeptide + "\t" + strPeptide + "\t" +
                             std::to_string(iCharge) + "\t0.001\t1\t" + std::to_string(10 + iRows) + ".5\t1.5\n";
                ++iRows;
            }
        }
    }
    return strReport;
}

// The same proteins under UniProt headers, the last as a UPS standard.
std::string MakeUniProtFasta()
{
    std::string strFasta;
    for (size_t p = 0; p < std::size(kProteins); ++p) {
        strFasta += p + 1 == std::size(kProteins)
                        ? ">P99999ups|PROT8_HUMAN_UPS made-up standard\n"
                        : ">sp|P1000" + std::to_string(p + 1) + "|PROT" + std::to_string(p + 1) + "_YEAST made-up\n";
        strFasta += std::string(kProteins[p]) + "\n";
    }
    return strFasta;
}

std::string Between(const std::string& strText, const std::string& strBefore, const std::string& strAfter)
{
    const size_t iStart = strText.find(strBefore);
    if (iStart == std::string::npos) {
        return "";
    }
    const size_t iFrom = iStart + strBefore.size();
    return strText.substr(iFrom, strText.find(strAfter, iFrom) - iFrom);
}

} // namespace

// Bare accessions in the report, UniProt and UPS headers in the FASTA, no rule: the styles are named,
// every accession finds its entry, and the printed rule reads the same identifiers in the run.
TEST(ImportIdentificationTool, NoRuleMatchesHeaderStylesAndThePrintedRuleRuns)
{
    CTempDir dir;
    int iRows = 0;
    WriteFile(dir.File("report.tsv"), MakeDiaNNReport(iRows));
    WriteFile(dir.File("db.fasta"), MakeUniProtFasta());
    const CRunResult import =
        RunCommand(ToolPath("ImportIdentification"),
                   {"--engine", "diann", "report.tsv", "--fasta", "db.fasta", "-o", "ident"}, dir.Str());
    ASSERT_EQ(import.m_iStatus, 0) << import.m_strStderr;
    EXPECT_NE(import.m_strStderr.find("db.fasta: header styles: UniProt sp|ACC|NAME 7, UPS ACCups|NAME 1; identifiers by "
                                      "the rule >(?:(?:sp|tr)\\|)?([^|\\s]+): 8 of 8 accessions found an entry"),
              std::string::npos)
        << import.m_strStderr;
    EXPECT_NE(import.m_strStderr.find("All inputs: " + std::to_string(iRows) + " rows read, " + std::to_string(iRows) +
                                      " kept, none skipped"),
              std::string::npos)
        << import.m_strStderr;
    const std::string strPeptides = ReadFile(dir.File("ident/peptides.txt"));
    EXPECT_NE(strPeptides.find("\tP10001\tP10001\t"), std::string::npos);
    EXPECT_NE(strPeptides.find("\tP99999ups\tP99999ups\t"), std::string::npos);
    // One row per precursor with a time: the first is line 2 of the report, 10.5 minutes, charge 2.
    const std::string strTimes = ReadFile(dir.File("ident/retentionTimes.txt"));
    EXPECT_EQ(std::count(strTimes.begin(), strTimes.end(), '\n'), iRows + 1);
    EXPECT_NE(strTimes.find("\t2\tD:\\raw\\R1.mzML.dia\t10.5\t1.5\n"), std::string::npos) << strTimes.substr(0, 300);

    // The run with the printed parameter lines as they stand.
    const std::string strRule = Between(import.m_strStderr, "IdentifierParsingRule=\"", "\"\n");
    ASSERT_EQ(strRule, ">(?:(?:sp|tr)\\|)?([^|\\s]+)");
    std::string strParameters = MakeParameters();
    const size_t iRuleLine = strParameters.find("IdentifierParsingRule=");
    strParameters.replace(iRuleLine, strParameters.find('\n', iRuleLine) - iRuleLine,
                          "IdentifierParsingRule=\"" + strRule + "\"");
    WriteFile(dir.File("parameters.txt"), strParameters);
    fs::create_directories(dir.File("result"));
    fs::copy_file(SourcePath("data/CleavageModel-default.mat"), dir.File("result/CleavageModel.mat"));
    fs::copy_file(SourcePath("data/aaindex.ini"), dir.File("aaindex.ini"));
    const CRunResult run = RunOrvan({"parameters.txt"}, dir.Str());
    EXPECT_EQ(run.m_iStatus, 0) << run.m_strStdout << run.m_strStderr;
    EXPECT_NE(run.m_strStdout.find("There are 8 proteins which have sequence in the fasta file."), std::string::npos)
        << run.m_strStdout;

    // An explicit rule still wins: the first word is then the identifier, which the report does not use.
    const CRunResult ruled = RunCommand(
        ToolPath("ImportIdentification"),
        {"--engine", "diann", "report.tsv", "--fasta", "db.fasta", "--rule", ">(\\S+)", "-o", "ruled"}, dir.Str());
    EXPECT_EQ(ruled.m_iStatus, 1) << ruled.m_strStderr;
    EXPECT_EQ(ruled.m_strStderr.find("header styles"), std::string::npos);
    EXPECT_NE(ruled.m_strStderr.find("none of the 8 accessions of the tables names an entry of db.fasta: check --rule"),
              std::string::npos)
        << ruled.m_strStderr;
}

// Inputs that leave nothing to write end with status 1, no folder, and one line naming the cause;
// the tables' count lines add up to the line of all inputs.
TEST(ImportIdentificationTool, NoSuccessWithoutAPeptide)
{
    CTempDir dir;
    int iRows = 0;
    const std::string strTable = MakePsmTable(iRows);
    WriteFile(dir.File("psm.tsv"), strTable);
    WriteFile(dir.File("header.tsv"), strTable.substr(0, strTable.find('\n') + 1));
    WriteFile(dir.File("db.fasta"), MakeFasta());
    WriteFile(dir.File("empty.fasta"), "");
    WriteFile(dir.File("headers.fasta"), ">PROT1\n>PROT2\n");
    WriteFile(dir.File("other.fasta"), ">OTHER1 x\nMKWVTFISLLFLFSSAYSR\n");
    WriteFile(dir.File("shuffled.fasta"), ">PROT1 x\nMKWVTFISLLFLFSSAYSR\n>PROT2 y\nMAAAAK\n");
    // An empty archive is the 22 bytes of its end record.
    WriteFile(dir.File("empty.zip"), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    // Every sequence line in lower case, the header lines as they are.
    std::string strLower = MakeFasta();
    bool bHeader = false;
    for (size_t i = 0; i < strLower.size(); ++i) {
        if (i == 0 || strLower[i - 1] == '\n') {
            bHeader = strLower[i] == '>';
        }
        if (!bHeader) {
            strLower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(strLower[i])));
        }
    }
    WriteFile(dir.File("lower.fasta"), strLower);
    const struct {
        std::vector<std::string> m_vArgs;
        std::string m_strCause;
    } aCases[] = {
        {{"header.tsv", "--fasta", "db.fasta"}, "the inputs hold no identification row"},
        {{"empty.zip", "--fasta", "db.fasta"}, "the inputs hold no identification row"},
        {{"psm.tsv", "--fasta", "empty.fasta"}, "empty.fasta holds no FASTA entry"},
        {{"psm.tsv", "--fasta", "headers.fasta"}, "the entries of headers.fasta hold no residues"},
        {{"psm.tsv", "--fasta", "other.fasta"}, "none of the 8 accessions of the tables names an entry of other.fasta"},
        {{"psm.tsv", "--fasta", "shuffled.fasta"}, "no peptide lies in the sequence of its proteins in shuffled.fasta"},
        {{"psm.tsv", "--fasta", "db.fasta", "--min-probability", "0.5"}, "the header lacks the column"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.m_strCause);
        std::vector<std::string> vArgs = {"--engine", "fragpipe"};
        vArgs.insert(vArgs.end(), c.m_vArgs.begin(), c.m_vArgs.end());
        vArgs.insert(vArgs.end(), {"-o", "out"});
        const CRunResult result = RunCommand(ToolPath("ImportIdentification"), vArgs, dir.Str());
        EXPECT_EQ(result.m_iStatus, 1) << result.m_strStderr;
        EXPECT_NE(result.m_strStderr.find(c.m_strCause), std::string::npos) << result.m_strStderr;
        // One error line, the last.
        const size_t iError = result.m_strStderr.find("Error:\t");
        EXPECT_NE(iError, std::string::npos);
        EXPECT_EQ(result.m_strStderr.find('\n', iError), result.m_strStderr.size() - 1) << result.m_strStderr;
        EXPECT_FALSE(fs::exists(dir.File("out/peptides.txt")));
    }

    // A soft-masked FASTA reads as upper case: the same peptides as the upper-case one.
    const CRunResult lower =
        RunCommand(ToolPath("ImportIdentification"),
                   {"--engine", "fragpipe", "psm.tsv", "--fasta", "lower.fasta", "-o", "lower"}, dir.Str());
    ASSERT_EQ(lower.m_iStatus, 0) << lower.m_strStderr;
    EXPECT_NE(lower.m_strStderr.find("8 of 8 proteins hold lower-case residues"), std::string::npos) << lower.m_strStderr;
    const CRunResult upper =
        RunCommand(ToolPath("ImportIdentification"),
                   {"--engine", "fragpipe", "psm.tsv", "--fasta", "db.fasta", "-o", "upper"}, dir.Str());
    ASSERT_EQ(upper.m_iStatus, 0) << upper.m_strStderr;
    EXPECT_EQ(ReadFile(dir.File("lower/peptides.txt")), ReadFile(dir.File("upper/peptides.txt")));
    // The FragPipe table has no time column: no retentionTimes.txt, and a line saying so.
    EXPECT_FALSE(fs::exists(dir.File("upper/retentionTimes.txt")));
    EXPECT_NE(upper.m_strStderr.find("the tables give no retention time: no retentionTimes.txt is written"),
              std::string::npos);

    // Two tables, one of them losing rows to a FASTA without PROT8: each line adds up, and so do
    // the tables' lines to the line of all inputs.
    std::string strFasta = MakeFasta();
    strFasta = strFasta.substr(0, strFasta.find(">PROT8"));
    WriteFile(dir.File("seven.fasta"), strFasta);
    WriteFile(dir.File("second.tsv"), strTable.substr(0, strTable.find('\n') + 1) +
                                          "B1.9000.9000.2\tinteract-B1.pep.xml\tAAAAAAK\t\tPROT1\t\ttrue\n");
    const CRunResult two =
        RunCommand(ToolPath("ImportIdentification"),
                   {"--engine", "fragpipe", "psm.tsv", "second.tsv", "--fasta", "seven.fasta", "-o", "two"}, dir.Str());
    ASSERT_EQ(two.m_iStatus, 0) << two.m_strStderr;
    long long aSums[3] = {0, 0, 0};
    long long aTotal[3] = {-1, -1, -1};
    std::istringstream iss(two.m_strStderr);
    std::string strLine;
    while (std::getline(iss, strLine)) {
        long long iRead = 0, iKept = 0;
        const size_t iAt = strLine.find(": ");
        if (iAt == std::string::npos ||
            std::sscanf(strLine.c_str() + iAt + 2, "%lld rows read, %lld kept", &iRead, &iKept) != 2) {
            continue;
        }
        long long iSkipped = 0;
        for (size_t i = strLine.find("skipped: "); i != std::string::npos; i = strLine.find(", ", i + 1)) {
            iSkipped += std::atoll(strLine.c_str() + strLine.find_first_of("0123456789", i));
        }
        EXPECT_EQ(iRead, iKept + iSkipped) << strLine;
        if (strLine.starts_with("All inputs: ")) {
            aTotal[0] = iRead, aTotal[1] = iKept, aTotal[2] = iSkipped;
        } else {
            aSums[0] += iRead, aSums[1] += iKept, aSums[2] += iSkipped;
        }
    }
    EXPECT_EQ(aTotal[0], iRows + 1);
    EXPECT_GT(aTotal[2], 2); // the decoy, the contaminant and PROT8's rows
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(aSums[i], aTotal[i]) << two.m_strStderr;
    }
}
