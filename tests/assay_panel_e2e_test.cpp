// DesignAssayPanel as a user runs it: a model trained on a synthetic run (length range 3 to 30), a
// cleavage model that cuts every site with probability 1/2, and a hand-made FASTA whose every
// protein's fate is known.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "cleavage/predictor/CleavageModelFile.h"
#include "common/Text.h"
#include "tests/SyntheticDetectabilityRun.h"
#include "tests/TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// PB and PC share AAAR, and GGIGK/GGLGK through I = L; PC is written in lower case in part. PD has no
// K or R (one 40-residue piece, outside the range); every peptide of PE holds M.
constexpr const char* kFasta = ">sp|PA|A_HUMAN first\nMDEKGHRLLSPADKTNVKAAWGKCCCR\n"
                               ">sp|PB|B_HUMAN\nGGIGKAAARWWWPEDLK\n"
                               ">sp|PC|C_HUMAN\nggLGKaaar\nYYYK\n"
                               ">sp|PD|D_HUMAN\nAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n"
                               ">sp|PE|E_HUMAN\nMMMKMMMR\n";

class AssayPanelEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pDir = std::make_unique<CTempDir>();
        WriteSyntheticRun(s_pDir->File("result"), 0, 12);
        const CRunResult train = RunCommand(
            ToolPath("TrainDetectabilityModel"),
            {"result", "--train-on", "run", "--no-tune", "--rounds", "30", "--threads", "1", "--folds", "3"}, s_pDir->Str());
        ASSERT_EQ(train.m_iStatus, 0) << train.m_strStderr;
        fs::copy_file(SourcePath("data/aaindex.ini"), s_pDir->File("aaindex.ini"));
        ASSERT_NO_THROW(WriteCleavageModel(s_pDir->File("cleavage.mat"), CCleavageModel()));
        WriteFile(s_pDir->File("proteins.fasta"), kFasta);
    }
    static void TearDownTestSuite() { s_pDir.reset(); }

    // Runs the tool in the shared directory, writing into a fresh folder out/NAME.
    static CRunResult Design(const std::string& strName, const std::vector<std::string>& vMore,
                             const std::string& strFasta = "proteins.fasta")
    {
        std::vector<std::string> vArgs = {"--model",          "result/DetectabilityModel.json",
                                          "--fasta",          strFasta,
                                          "--rule",           ">sp\\|(\\w+)\\|",
                                          "--cleavage-model", "cleavage.mat",
                                          "--masses",         SourcePath("data/ResidueMasses.tsv"),
                                          "--threads",        "1",
                                          "--output-dir",     "out/" + strName};
        vArgs.insert(vArgs.end(), vMore.begin(), vMore.end());
        return RunCommand(ToolPath("DesignAssayPanel"), vArgs, s_pDir->Str());
    }
    static std::string Output(const std::string& strName, const std::string& strFile)
    {
        return ReadFile(s_pDir->File("out/" + strName + "/" + strFile));
    }
    // The rows of a table without its "#" lines and header, split on cDelimiter.
    static std::vector<std::vector<std::string>> Rows(const std::string& strText, char cDelimiter = '\t')
    {
        std::vector<std::vector<std::string>> vRows;
        bool bHeader = true;
        for (const std::string& strLine : SplitString(strText, '\n')) {
            if (strLine.empty() || strLine[0] == '#') {
                continue;
            }
            if (!bHeader) {
                vRows.push_back(SplitString(strLine, cDelimiter));
            }
            bHeader = false;
        }
        return vRows;
    }
    // Candidate rows by protein and peptide.
    static std::map<std::pair<std::string, std::string>, std::vector<std::string>> Candidates(const std::string& strName)
    {
        std::map<std::pair<std::string, std::string>, std::vector<std::string>> mapRows;
        for (const auto& vRow : Rows(Output(strName, "AssayCandidates.tsv"))) {
            mapRows[{vRow[0], vRow[1]}] = vRow;
        }
        return mapRows;
    }
    static std::set<std::string> PanelOf(const std::string& strName, const std::string& strProtein)
    {
        std::set<std::string> setPeptides;
        for (const auto& vRow : Rows(Output(strName, "AssayPanel.tsv"))) {
            if (vRow[0] == strProtein) {
                setPeptides.insert(vRow[1]);
            }
        }
        return setPeptides;
    }

    static std::unique_ptr<CTempDir> s_pDir;
};
std::unique_ptr<CTempDir> AssayPanelEndToEnd::s_pDir;

using CCandidateRows = std::map<std::pair<std::string, std::string>, std::vector<std::string>>;

// One field of a candidate row ("absent" when the protein lists no such peptide).
std::string Cell(const CCandidateRows& mapRows, const std::string& strProtein, const std::string& strPeptide, size_t iColumn)
{
    const auto it = mapRows.find({strProtein, strPeptide});
    return it == mapRows.end() || it->second.size() <= iColumn ? "absent" : it->second[iColumn];
}

// Candidate columns.
constexpr size_t kProteins = 10;
constexpr size_t kBrokenRules = 12;
constexpr size_t kStatus = 13;

} // namespace

TEST_F(AssayPanelEndToEnd, EveryProteinItsOwnPeptidesSharedMarkedAndReasons)
{
    const CRunResult run = Design("default", {});
    ASSERT_EQ(run.m_iStatus, 0) << run.m_strStderr;
    for (const auto& entry : fs::directory_iterator(s_pDir->File("out/default"))) {
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    }
    auto mapCandidates = Candidates("default");
    // AAAR is listed under PB and under PC, shared by both; GGLGK of PC is GGIGK of PB with I = L.
    EXPECT_EQ(Cell(mapCandidates, "PB", "AAAR", kProteins), "2");
    EXPECT_EQ(Cell(mapCandidates, "PC", "AAAR", kProteins), "2");
    EXPECT_EQ(Cell(mapCandidates, "PC", "AAAR", kStatus), "shared");
    EXPECT_EQ(Cell(mapCandidates, "PC", "GGLGK", kProteins), "2");
    EXPECT_EQ(Cell(mapCandidates, "PC", "GGLGKAAAR", kBrokenRules), "missed");
    // PC's lower-case residues were read as upper case: its only proteotypic peptide without a missed
    // cleavage is YYYK; PB's is WWWPEDLK.
    EXPECT_EQ(PanelOf("default", "PC"), (std::set<std::string>{"YYYK"}));
    EXPECT_EQ(PanelOf("default", "PB"), (std::set<std::string>{"WWWPEDLK"}));
    // MMMK, MMMR, MMK and the like all hold M.
    EXPECT_EQ(Cell(mapCandidates, "PE", "MMMK", kBrokenRules), "met");
    const auto vWithout = Rows(Output("default", "AssayProteinsWithoutPeptide.tsv"));
    ASSERT_EQ(vWithout.size(), 2u);
    EXPECT_EQ(vWithout[0][0], "PD");
    EXPECT_EQ(vWithout[0][1], "no peptide in the length range 3-30");
    EXPECT_EQ(vWithout[1][0], "PE");
    EXPECT_EQ(vWithout[1][1], "all break a rule");
    // The panel file defines Score and the cleavage probability before its header.
    const std::string strPanel = Output("default", "AssayPanel.tsv");
    EXPECT_EQ(strPanel.rfind("# Score: ", 0), 0u);
    EXPECT_NE(strPanel.find("# CleavageProbability: "), std::string::npos);
    // Every site cut with probability 1/2: YYYK needs the cut after AAAR only (it ends the protein).
    for (const auto& vRow : Rows(strPanel)) {
        if (vRow[1] == "YYYK") {
            EXPECT_EQ(vRow[2], "10");
            EXPECT_EQ(vRow[3], "13");
            EXPECT_EQ(vRow[4], "0.5");
            EXPECT_EQ(vRow[6], "1");
        }
    }

    // The report section: five proteins, three with a panel peptide (PD and PE have none).
    const nlohmann::json section = nlohmann::json::parse(Output("default", "orvan_assay_panel_mqc.json"));
    EXPECT_EQ(section["plot_type"], "bargraph");
    EXPECT_EQ(section["data"]["01 proteins"]["count"], 5);
    EXPECT_EQ(section["data"]["02 proteins with a panel peptide"]["count"], 3);
    EXPECT_EQ(section["data"]["03 panel peptides"]["count"], Rows(strPanel).size());

    // With I and L told apart GGLGK is PC's own.
    ASSERT_EQ(Design("il", {"--distinguish-il"}).m_iStatus, 0);
    mapCandidates = Candidates("il");
    EXPECT_EQ(Cell(mapCandidates, "PC", "GGLGK", kProteins), "1");
    EXPECT_EQ(Cell(mapCandidates, "PC", "AAAR", kProteins), "2");
    EXPECT_EQ(PanelOf("il", "PC"), (std::set<std::string>{"YYYK", "GGLGK"}));

    // --allow met lets PE's peptides in.
    ASSERT_EQ(Design("met", {"--allow", "met"}).m_iStatus, 0);
    EXPECT_FALSE(PanelOf("met", "PE").empty());
}

// The transition list read back by its column names; each m/z recomputed from residue masses typed
// here (Unimod), water 18.010565 and proton 1.007276.
TEST_F(AssayPanelEndToEnd, TransitionListReadsBackWithHandComputedMz)
{
    for (const bool bCarbamidomethyl : {false, true}) {
        const std::string strName = bCarbamidomethyl ? "cam" : "plain";
        std::vector<std::string> vMore = {"--allow", "missed"};
        if (bCarbamidomethyl) {
            vMore.push_back("--carbamidomethyl");
        }
        vMore.insert(vMore.end(), {"--top", "20"});
        const CRunResult run = Design(strName, vMore);
        ASSERT_EQ(run.m_iStatus, 0) << run.m_strStderr;
        const std::map<char, double> mapMass = {{'G', 57.021464},  {'A', 71.037114},  {'S', 87.032028},  {'P', 97.052764},
                                                {'V', 99.068414},  {'T', 101.047679}, {'C', 103.009185}, {'L', 113.084064},
                                                {'I', 113.084064}, {'N', 114.042927}, {'D', 115.026943}, {'Q', 128.058578},
                                                {'K', 128.094963}, {'E', 129.042593}, {'M', 131.040485}, {'H', 137.058912},
                                                {'F', 147.068414}, {'R', 156.101111}, {'Y', 163.063329}, {'W', 186.079313}};
        const std::string strText = Output(strName, "AssayTransitions.csv");
        const std::vector<std::string> vLines = SplitString(strText, '\n');
        ASSERT_FALSE(vLines.empty());
        const std::vector<std::string> vHeader = SplitString(vLines[0], ',');
        const std::vector<std::string> vExpected = {
            "Protein Name", "Peptide Modified Sequence", "Precursor Charge", "Precursor Mz", "Product Mz", "Product Charge",
            "Fragment Ion"};
        ASSERT_EQ(vHeader, vExpected);
        std::set<int> setCharges;
        bool bSawCysteine = false;
        size_t iRows = 0;
        for (size_t i = 1; i < vLines.size(); ++i) {
            if (vLines[i].empty()) {
                continue;
            }
            const std::vector<std::string> v = SplitString(vLines[i], ',');
            ASSERT_EQ(v.size(), 7u) << vLines[i];
            ++iRows;
            // The plain sequence and its modifications.
            std::string strPeptide;
            int iModified = 0;
            for (size_t k = 0; k < v[1].size(); ++k) {
                if (v[1][k] == '[') {
                    EXPECT_EQ(v[1].compare(k, 12, "[+57.021464]"), 0) << v[1];
                    EXPECT_EQ(strPeptide.back(), 'C');
                    ++iModified;
                    k += 11;
                } else {
                    strPeptide += v[1][k];
                }
            }
            const int iCysteines = static_cast<int>(std::count(strPeptide.begin(), strPeptide.end(), 'C'));
            bSawCysteine = bSawCysteine || iCysteines > 0;
            EXPECT_EQ(iModified, bCarbamidomethyl ? iCysteines : 0) << v[1];
            const auto Mass = [&](const std::string& s) {
                double d = 0.0;
                for (char c : s) {
                    d += mapMass.at(c) + (c == 'C' && bCarbamidomethyl ? 57.021464 : 0.0);
                }
                return d;
            };
            const int iCharge = std::stoi(v[2]);
            setCharges.insert(iCharge);
            const double dPrecursor = (Mass(strPeptide) + 18.010565 + iCharge * 1.007276) / iCharge;
            EXPECT_NEAR(std::stod(v[3]), dPrecursor, 1e-4) << vLines[i];
            ASSERT_EQ(v[6][0], 'y');
            const size_t iIon = std::stoul(v[6].substr(1));
            ASSERT_LT(iIon, strPeptide.size());
            const double dProduct = Mass(strPeptide.substr(strPeptide.size() - iIon)) + 18.010565 + 1.007276;
            EXPECT_NEAR(std::stod(v[4]), dProduct, 1e-4) << vLines[i];
            EXPECT_GT(dProduct, dPrecursor) << vLines[i];
            EXPECT_EQ(v[5], "1");
        }
        EXPECT_GT(iRows, 0u);
        EXPECT_EQ(setCharges, (std::set<int>{2, 3}));
        // PA's CCCR is in the panel only when C is carbamidomethylated.
        EXPECT_EQ(bSawCysteine, bCarbamidomethyl);
        // The peptide list names each panel peptide with its protein, as the transition list spells it.
        const auto vList = Rows("header\n" + Output(strName, "AssayPeptideList.tsv"));
        EXPECT_EQ(vList.size(), Rows(Output(strName, "AssayPanel.tsv")).size());
    }
}

// Peptides the user's runs identified come first: with missed cleavages allowed, PB's
// AAARWWWPEDLK (seen in three spectra) leads and WWWPEDLK inside it is left out as nested.
TEST_F(AssayPanelEndToEnd, ObservedPeptidesFirst)
{
    WriteFile(s_pDir->File("peptides.txt"), "Sequence\tMS/MS IDs\tReverse\r\nAAARWWWPEDLK\t4;5;9\t\r\nYYYK\t1\t+\r\n");
    ASSERT_EQ(Design("observed", {"--allow", "missed", "--observed", "peptides.txt"}).m_iStatus, 0);
    auto mapCandidates = Candidates("observed");
    EXPECT_EQ(Cell(mapCandidates, "PB", "AAARWWWPEDLK", 9), "3");
    EXPECT_EQ(Cell(mapCandidates, "PB", "AAARWWWPEDLK", 8), "1");
    EXPECT_EQ(Cell(mapCandidates, "PB", "WWWPEDLK", kStatus), "nested");
    // The decoy row (Reverse "+") counts nothing.
    EXPECT_EQ(Cell(mapCandidates, "PC", "YYYK", 9), "0");
}

// A block of one protein at a time gives the same files as all proteins at once; --proteins limits the
// panel to the proteins named while uniqueness is still decided over the whole FASTA.
TEST_F(AssayPanelEndToEnd, BlocksAndProteinList)
{
    ASSERT_EQ(Design("whole", {"--block-proteins", "0"}).m_iStatus, 0);
    ASSERT_EQ(Design("blocks", {"--block-proteins", "1"}).m_iStatus, 0);
    for (const char* pName : {"AssayPanel.tsv", "AssayCandidates.tsv", "AssayProteinsWithoutPeptide.tsv",
                              "AssayTransitions.csv", "AssayPeptideList.tsv"}) {
        EXPECT_EQ(Output("blocks", pName), Output("whole", pName)) << pName;
    }
    WriteFile(s_pDir->File("list.txt"), "PC\n\n");
    ASSERT_EQ(Design("list", {"--proteins", "list.txt"}).m_iStatus, 0);
    const auto mapCandidates = Candidates("list");
    std::set<std::string> setProteins;
    for (const auto& [key, vRow] : mapCandidates) {
        setProteins.insert(key.first);
    }
    EXPECT_EQ(setProteins, (std::set<std::string>{"PC"}));
    EXPECT_EQ(Cell(mapCandidates, "PC", "AAAR", kProteins), "2");
}

TEST_F(AssayPanelEndToEnd, BadInputEndsWithAClearMessage)
{
    WriteFile(s_pDir->File("empty.txt"), "\n");
    WriteFile(s_pDir->File("unknown.txt"), "PA\nP_NOT_THERE\n");
    WriteFile(s_pDir->File("nosequence.txt"), "Modified sequence\tMS/MS IDs\nAAAR\t1\n");
    struct CCase {
        std::vector<std::string> m_vArgs;
        const char* m_pMessage;
    };
    const CCase aCases[] = {
        {{"--proteins", "empty.txt"}, "--proteins empty.txt names no protein"},
        {{"--proteins", "unknown.txt"}, "--proteins unknown.txt line 2: P_NOT_THERE is not an identifier of proteins.fasta"},
        {{"--observed", "nosequence.txt"}, "--observed nosequence.txt: the table has no column \"Sequence\""},
        {{"--observed", "missing.txt"}, "--observed: Cannot open missing.txt"},
        {{"--allow", "met,oxidation"}, "no rule is named oxidation"},
    };
    for (const CCase& c : aCases) {
        const CRunResult run = Design("bad", c.m_vArgs);
        EXPECT_EQ(run.m_iStatus, 1) << c.m_pMessage;
        EXPECT_NE(run.m_strStderr.find(c.m_pMessage), std::string::npos) << run.m_strStderr;
    }
}

// A residue outside the 20 amino acids is named with its protein, and its peptides break "residue".
TEST_F(AssayPanelEndToEnd, ResiduesOutsideTheAlphabetAreNamed)
{
    WriteFile(s_pDir->File("odd.fasta"), ">sp|PX|X_HUMAN\nAAXAKGGGRwwwk\n");
    const CRunResult run = Design("odd", {}, "odd.fasta");
    ASSERT_EQ(run.m_iStatus, 0) << run.m_strStderr;
    EXPECT_NE(run.m_strStderr.find("Protein PX of odd.fasta holds residues outside the 20 amino acids (X)"),
              std::string::npos)
        << run.m_strStderr;
    const auto mapCandidates = Candidates("odd");
    EXPECT_EQ(Cell(mapCandidates, "PX", "AAXAK", kBrokenRules), "residue");
    EXPECT_EQ(Cell(mapCandidates, "PX", "GGGR", kBrokenRules), "-");
    EXPECT_EQ(Cell(mapCandidates, "PX", "WWWK", kBrokenRules), "-");
}

// Without a rule, the --proteins list decides the identifiers' form: bare accessions take the
// accession of each "sp|ACC|NAME" header, and standard error names the style and the matches.
TEST_F(AssayPanelEndToEnd, WithoutARuleTheProteinListFindsItsEntriesByAccession)
{
    WriteFile(s_pDir->File("bare.txt"), "PC\nPA\n");
    const CRunResult result =
        RunCommand(ToolPath("DesignAssayPanel"),
                   {"--model", "result/DetectabilityModel.json", "--fasta", "proteins.fasta", "--cleavage-model",
                    "cleavage.mat", "--masses", SourcePath("data/ResidueMasses.tsv"), "--threads", "1", "--output-dir",
                    "out/norule", "--proteins", "bare.txt"},
                   s_pDir->Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStderr;
    EXPECT_NE(result.m_strStderr.find("proteins.fasta: header styles: UniProt sp|ACC|NAME 5; identifiers by the rule "
                                      ">(?:(?:sp|tr)\\|)?([^|\\s]+): 2 of 2 accessions found an entry"),
              std::string::npos)
        << result.m_strStderr;
    std::set<std::string> setProteins;
    for (const auto& [key, vRow] : Candidates("norule")) {
        setProteins.insert(key.first);
    }
    EXPECT_EQ(setProteins, (std::set<std::string>{"PA", "PC"}));
}
