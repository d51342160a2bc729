// DesignAssayPanel as a user runs it: a model trained on a synthetic run (length range 3 to 30), a
// cleavage model that cuts every site with probability 1/2, and a hand-made FASTA whose every
// protein's fate is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "results/CleavageModelFile.h"
#include "common/Text.h"
#include "tests/SyntheticDetectabilityRun.h"
#include "tests/EndToEnd.h"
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
        // The same model as one trained before models held a calibration map, its training scores beside it.
        nlohmann::json model = nlohmann::json::parse(ReadFile(s_pDir->File("result/DetectabilityModel.json")));
        ASSERT_EQ(model["learner"]["attributes"].erase("calibration"), 1u);
        fs::create_directory(s_pDir->File("result-nomap"));
        WriteFile(s_pDir->File("result-nomap/DetectabilityModel.json"), model.dump());
        fs::copy_file(s_pDir->File("result/DetectabilityScores.txt"), s_pDir->File("result-nomap/DetectabilityScores.txt"));
    }
    static void TearDownTestSuite() { s_pDir.reset(); }

    // Runs the tool in the shared directory, writing into a fresh folder out/NAME. The fixture's
    // peptides are short (3 to 17 residues): unless bAssayDefaults, the panel's length, m/z and
    // ion limits are opened to them.
    static CRunResult Design(const std::string& strName, const std::vector<std::string>& vMore,
                             const std::string& strFasta = "proteins.fasta", bool bAssayDefaults = false,
                             const std::string& strModel = "result/DetectabilityModel.json")
    {
        std::vector<std::string> vArgs = {"--model",          strModel,
                                          "--fasta",          strFasta,
                                          "--rule",           ">sp\\|(\\w+)\\|",
                                          "--cleavage-model", "cleavage.mat",
                                          "--masses",         SourcePath("data/ResidueMasses.tsv"),
                                          "--threads",        "1",
                                          "--output",         "out/" + strName};
        if (!bAssayDefaults) {
            vArgs.insert(vArgs.end(), {"--length", "3-30", "--precursor-mz", "100-5000", "--product-mz", "50-5000",
                                       "--min-ion", "y1", "--min-transitions", "1"});
        }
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
            "Fragment Ion", "Label Type", "Library Intensity"};
        ASSERT_EQ(vHeader, vExpected);
        std::set<int> setCharges;
        bool bSawCysteine = false;
        size_t iRows = 0;
        for (size_t i = 1; i < vLines.size(); ++i) {
            if (vLines[i].empty()) {
                continue;
            }
            const std::vector<std::string> v = SplitString(vLines[i], ',');
            ASSERT_EQ(v.size(), 9u) << vLines[i];
            // Without --heavy every precursor is light; without --library no intensity is known.
            EXPECT_EQ(v[7], "light");
            EXPECT_EQ(v[8], "");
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
        {{"--length", "25-8"}, "--length 25-8: give two whole numbers from 1 up"},
        {{"--length", "31-40"}, "--length 31-40 lies outside the model's length range 3-30"},
        {{"--precursor-mz", "1200-400"}, "--precursor-mz 1200-400: give two positive numbers"},
        {{"--ions", "c,z"}, "--ions c,z: give y or b,y"},
        {{"--min-ion", "x3"}, "--min-ion x3: give the smallest ion as y3"},
        {{"--heavy", "S"}, "--heavy S: give K, R or K,R"},
        {{"--library", "missing.msp"}, "--library: cannot open missing.msp"},
        {{"--library", "empty.txt"}, "--library empty.txt line 1: the assay library has no column"},
        {{"--observed-engine", "mascot", "--observed", "empty.txt"}, "--observed-engine mascot: give fragpipe"},
        {{"--training-scores", "empty.txt"}, "--training-scores empty.txt"},
    };
    for (const CCase& c : aCases) {
        const CRunResult run = Design("bad", c.m_vArgs, "proteins.fasta", true);
        EXPECT_EQ(run.m_iStatus, 1) << c.m_pMessage;
        EXPECT_NE(run.m_strStderr.find(c.m_pMessage), std::string::npos) << run.m_strStderr;
    }
    // Contradicting options are an option error (status 2), like every other.
    const CRunResult run = Design("bad", {"--carbamidomethyl", "--no-carbamidomethyl"}, "proteins.fasta", true);
    EXPECT_EQ(run.m_iStatus, 2);
    EXPECT_NE(run.m_strStderr.find("--carbamidomethyl excludes --no-carbamidomethyl"), std::string::npos) << run.m_strStderr;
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

namespace {

// T1's peptides: GGGGLLLLK (also in the decoy DECOY_T2: still T1's own), AAAAWWWWR (also in the
// contaminant CONTAMINANT_C1: shared), SSSSYYYYK and WWWWWWWWK. MINE_T3 is a decoy only with
// --decoy-prefix MINE_. Every name comes from the rule >sp\|(\w+)\|.
constexpr const char* kDecoyFasta = ">sp|T1|T1_HUMAN\nGGGGLLLLKAAAAWWWWRSSSSYYYYKWWWWWWWWK\n"
                                    ">sp|DECOY_T2|X\nGGGGLLLLKDDDDFFFFR\n"
                                    ">sp|rev_T1|X\nKWWWWWWWWKYYYYSSSSRWWWWAAAAKLLLLGGGG\n"
                                    ">sp|CONTAMINANT_C1|X\nAAAAWWWWREEEEFFFFK\n"
                                    ">sp|CON__C2|X\nHHHHFFFFKHHHHWWWWK\n"
                                    ">sp|MINE_T3|X\nSSSSYYYYKHHHHFFFFR\n";

std::set<std::string> Proteins(const std::vector<std::vector<std::string>>& vRows)
{
    std::set<std::string> setProteins;
    for (const auto& vRow : vRows) {
        setProteins.insert(vRow[0]);
    }
    return setProteins;
}

} // namespace

// Decoys leave the panel and uniqueness; contaminants leave the panel but count for uniqueness.
TEST_F(AssayPanelEndToEnd, DecoyAndContaminantEntries)
{
    WriteFile(s_pDir->File("decoys.fasta"), kDecoyFasta);
    struct CCase {
        std::vector<std::string> m_vArgs;
        std::set<std::string> m_setProteins;
        const char* m_pCounts;
    };
    const CCase aCases[] = {
        {{}, {"T1", "MINE_T3"}, "Left out of the panel: 2 decoy proteins (and out of uniqueness), 2 contaminant proteins"},
        {{"--decoy-prefix", "MINE_"}, {"T1"}, "Left out of the panel: 3 decoy proteins (and out of uniqueness), 2 contaminant"},
    };
    for (const CCase& c : aCases) {
        const CRunResult run = Design("decoys", c.m_vArgs, "decoys.fasta", true);
        ASSERT_EQ(run.m_iStatus, 0) << run.m_strStderr;
        EXPECT_NE(run.m_strStderr.find(c.m_pCounts), std::string::npos) << run.m_strStderr;
        const auto mapCandidates = Candidates("decoys");
        EXPECT_EQ(Proteins(Rows(Output("decoys", "AssayCandidates.tsv"))), c.m_setProteins);
        EXPECT_EQ(Cell(mapCandidates, "T1", "GGGGLLLLK", kProteins), "1");
        EXPECT_EQ(Cell(mapCandidates, "T1", "AAAAWWWWR", kProteins), "2");
        EXPECT_EQ(Cell(mapCandidates, "T1", "AAAAWWWWR", kStatus), "shared");
        // SSSSYYYYK is shared with MINE_T3 unless that is a decoy.
        EXPECT_EQ(Cell(mapCandidates, "T1", "SSSSYYYYK", kProteins), c.m_vArgs.empty() ? "2" : "1");
        EXPECT_EQ(Proteins(Rows(Output("decoys", "AssayLibrary.tsv"))).count("C1"), 0u);
    }
    // A decoy or contaminant named by --proteins is left out as one.
    WriteFile(s_pDir->File("named.txt"), "DECOY_T2\nCON__C2\nT1\n");
    const CRunResult run = Design("named", {"--proteins", "named.txt"}, "decoys.fasta", true);
    ASSERT_EQ(run.m_iStatus, 0) << run.m_strStderr;
    EXPECT_NE(run.m_strStderr.find("2 decoy proteins (and out of uniqueness), 1 contaminant proteins"), std::string::npos)
        << run.m_strStderr;
    EXPECT_EQ(Proteins(Rows(Output("named", "AssayCandidates.tsv"))), (std::set<std::string>{"T1"}));
}

// The charges of the user's evidence, where their m/z lies in the window: WWWWWWWWK (M 1634.742)
// seen at 3+ (m/z 545.92) is measured at 3+ alone; GGGGLLLLK (M 826.528) seen at 3+ only (m/z 276.52,
// below 400) has no precursor; unseen SSSSYYYYK (M 1146.487) is 2+ (574.25; 3+ at 383.17 is outside).
TEST_F(AssayPanelEndToEnd, PrecursorChargesFromEvidenceAndWindow)
{
    WriteFile(s_pDir->File("decoys.fasta"), kDecoyFasta);
    WriteFile(s_pDir->File("charges.txt"), "Sequence\tCharges\tMS/MS Count\nWWWWWWWWK\t3\t4\nGGGGLLLLK\t3\t2\n");
    ASSERT_EQ(Design("charges", {"--observed", "charges.txt", "--decoy-prefix", "MINE_"}, "decoys.fasta", true).m_iStatus, 0);
    std::map<std::string, std::string> mapCharges;
    for (const auto& vRow : Rows(Output("charges", "AssayPanel.tsv"))) {
        mapCharges[vRow[1]] = vRow[10];
    }
    EXPECT_EQ(mapCharges, (std::map<std::string, std::string>{{"WWWWWWWWK", "3"}, {"SSSSYYYYK", "2"}}));
    const auto mapCandidates = Candidates("charges");
    EXPECT_EQ(Cell(mapCandidates, "T1", "GGGGLLLLK", kStatus), "no-precursor");
    EXPECT_EQ(Cell(mapCandidates, "T1", "GGGGLLLLK", 16), "no observed charge (3) with m/z in 400-1200");
    // Without evidence GGGGLLLLK is a 2+ precursor at 414.27.
    ASSERT_EQ(Design("nocharges", {}, "decoys.fasta", true).m_iStatus, 0);
    EXPECT_EQ(Cell(Candidates("nocharges"), "T1", "GGGGLLLLK", kStatus), "panel");
    // Every panel file states its settings.
    for (const char* pName : {"AssayPanel.tsv", "AssayCandidates.tsv", "AssayProteinsWithoutPeptide.tsv", "AssaySettings.txt"}) {
        EXPECT_NE(Output("charges", pName).find("# Settings: --length 8-25 "), std::string::npos) << pName;
    }
}

// Heavy twins in both lists: GGGGLLLLK 2+ light at (826.527640 + 2.014552) / 2 = 414.271096, heavy
// 4.007100 higher; its y ions as light plus 8.014199.
TEST_F(AssayPanelEndToEnd, HeavyStandardsInTheTransitionListAndTheLibrary)
{
    WriteFile(s_pDir->File("decoys.fasta"), kDecoyFasta);
    ASSERT_EQ(Design("heavy", {"--heavy", "K,R"}, "decoys.fasta", true).m_iStatus, 0);
    std::map<std::string, std::vector<std::vector<std::string>>> mapByLabel;
    for (const auto& vRow : Rows(Output("heavy", "AssayTransitions.csv"), ',')) {
        if (vRow[1] == "GGGGLLLLK") {
            mapByLabel[vRow[7]].push_back(vRow);
        }
    }
    ASSERT_EQ(mapByLabel["light"].size(), 4u);
    ASSERT_EQ(mapByLabel["heavy"].size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const auto& light = mapByLabel["light"][i];
        const auto& heavy = mapByLabel["heavy"][i];
        EXPECT_NEAR(std::stod(light[3]), 414.271096, 1e-5);
        EXPECT_NEAR(std::stod(heavy[3]), 414.271096 + 8.014199 / 2, 1e-5);
        EXPECT_EQ(heavy[6], light[6]);
        EXPECT_NEAR(std::stod(heavy[4]) - std::stod(light[4]), 8.014199, 1e-5);
    }
    // The assay library names the labels by their Unimod accessions.
    std::set<std::string> setSequences;
    for (const auto& vRow : Rows(Output("heavy", "AssayLibrary.tsv"))) {
        if (vRow[4] == "GGGGLLLLK") {
            setSequences.insert(vRow[5] + " " + vRow[12]);
        }
    }
    EXPECT_EQ(setSequences, (std::set<std::string>{"GGGGLLLLK light", "GGGGLLLLK(UniMod:259) heavy"}));
}

namespace {

std::string LibraryData()
{
    const char* pData = std::getenv("ORVAN_LIBRARY_DATA");
    return pData != nullptr ? pData : SourcePath("../shared/data/libraries");
}

std::string RealData()
{
    const char* pData = std::getenv("ORVAN_REAL_DATA");
    return pData != nullptr ? pData : SourcePath("../shared/data/real");
}

// The singly charged y ions of the NIST library's spectra, read here on their own: the first
// spectrum of each peptide/charge whose only modifications are carbamidomethyl on every C, each
// y ion's intensity the largest of the peaks whose annotations name it plainly ("y7", no loss, no
// isotope, no charge).
std::map<std::pair<std::string, int>, std::map<int, double>> NistYIons(const std::string& strPath)
{
    std::map<std::pair<std::string, int>, std::map<int, double>> mapSpectra;
    std::ifstream ifs(strPath);
    std::string strLine;
    std::pair<std::string, int> key;
    bool bKeep = false;
    std::map<int, double> mapIons;
    const auto Finish = [&]() {
        if (bKeep && mapSpectra.count(key) == 0) {
            mapSpectra[key] = mapIons;
        }
        mapIons.clear();
        bKeep = false;
    };
    while (std::getline(ifs, strLine)) {
        if (strLine.rfind("Name: ", 0) == 0) {
            Finish();
            const size_t iSlash = strLine.find('/');
            key = {strLine.substr(6, iSlash - 6), std::stoi(strLine.substr(iSlash + 1))};
        } else if (strLine.rfind("Comment: ", 0) == 0) {
            const size_t iMods = strLine.find(" Mods=");
            const std::string strMods = strLine.substr(iMods + 6, strLine.find(' ', iMods + 6) - iMods - 6);
            const int iCysteines = static_cast<int>(std::count(key.first.begin(), key.first.end(), 'C'));
            int iCam = 0;
            for (size_t i = strMods.find(",C,Carbamidomethyl"); i != std::string::npos;
                 i = strMods.find(",C,Carbamidomethyl", i + 1)) {
                ++iCam;
            }
            bKeep = std::stoi(strMods) == iCysteines && iCam == iCysteines;
        } else if (!strLine.empty() && std::isdigit(static_cast<unsigned char>(strLine[0]))) {
            const std::vector<std::string> vParts = SplitString(strLine, '\t');
            if (vParts.size() < 3) {
                continue;
            }
            std::string strNotes = vParts[2].substr(1, vParts[2].find(' ') - 1); // without the quote
            for (const std::string& strNote : SplitString(strNotes, ',')) {
                const std::string strIon = strNote.substr(0, strNote.find('/'));
                if (strIon.size() >= 2 && strIon[0] == 'y' &&
                    strIon.find_first_not_of("0123456789", 1) == std::string::npos) {
                    double& d = mapIons[std::stoi(strIon.substr(1))];
                    d = std::max(d, std::stod(vParts[1]));
                }
            }
        }
    }
    Finish();
    return mapSpectra;
}

} // namespace

// With the NIST BSA library, every panel precursor the library holds gets the library's most
// intense y ions that pass the limits (y3 to y(n-1), above the precursor m/z, product m/z in
// 300-1500), in that order.
TEST_F(AssayPanelEndToEnd, LibraryIntensitiesOrderTheBsaTransitions)
{
    const std::string strLibrary = LibraryData() + "/mzspeclib_nist_bsa/nist-bsa_consensus.msp";
    const std::string strFasta = RealData() + "/bsa-single-protein/4f5s_A.fasta";
    if (!fs::exists(strLibrary) || !fs::exists(strFasta)) {
        GTEST_SKIP() << "the NIST BSA library or the BSA set is not in " << LibraryData() << " and " << RealData();
    }
    const CRunResult run = RunCommand(
        ToolPath("DesignAssayPanel"),
        {"--model", "result/DetectabilityModel.json", "--fasta", strFasta, "--cleavage-model", "cleavage.mat", "--masses",
         SourcePath("data/ResidueMasses.tsv"), "--threads", "1", "--output", "out/bsa", "--carbamidomethyl", "--top",
         "100", "--library", strLibrary},
        s_pDir->Str());
    ASSERT_EQ(run.m_iStatus, 0) << run.m_strStderr;
    const auto mapSpectra = NistYIons(strLibrary);
    const std::map<char, double> mapMass = {{'G', 57.021464},  {'A', 71.037114},  {'S', 87.032028},  {'P', 97.052764},
                                            {'V', 99.068414},  {'T', 101.047679}, {'C', 160.030649}, {'L', 113.084064},
                                            {'I', 113.084064}, {'N', 114.042927}, {'D', 115.026943}, {'Q', 128.058578},
                                            {'K', 128.094963}, {'E', 129.042593}, {'M', 131.040485}, {'H', 137.058912},
                                            {'F', 147.068414}, {'R', 156.101111}, {'Y', 163.063329}, {'W', 186.079313}};
    // The tool's ions per precursor, in the list's order.
    std::map<std::pair<std::string, int>, std::vector<std::pair<int, double>>> mapListed;
    for (const auto& vRow : Rows(Output("bsa", "AssayLibrary.tsv"))) {
        ASSERT_EQ(vRow[8], "y");
        mapListed[{vRow[4], std::stoi(vRow[6])}].emplace_back(std::stoi(vRow[9]), std::stod(vRow[2]));
    }
    size_t iChecked = 0;
    for (const auto& [key, vListed] : mapListed) {
        const auto it = mapSpectra.find(key);
        if (it == mapSpectra.end()) {
            continue;
        }
        const std::string& strPeptide = key.first;
        double dMass = 18.010565;
        for (char c : strPeptide) {
            dMass += mapMass.at(c);
        }
        const double dPrecursorMz = (dMass + key.second * 1.007276) / key.second;
        std::vector<std::pair<double, int>> vPassing; // (-intensity, ion)
        for (const auto& [iIon, dIntensity] : it->second) {
            double dMz = 18.010565 + 1.007276;
            for (size_t k = strPeptide.size() - static_cast<size_t>(iIon); k < strPeptide.size(); ++k) {
                dMz += mapMass.at(strPeptide[k]);
            }
            if (iIon >= 3 && iIon < static_cast<int>(strPeptide.size()) && dMz > dPrecursorMz && dMz >= 300.0 &&
                dMz <= 1500.0) {
                vPassing.emplace_back(-dIntensity, iIon);
            }
        }
        std::stable_sort(vPassing.begin(), vPassing.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<int, double>> vExpected;
        for (size_t i = 0; i < vPassing.size() && i < 4; ++i) {
            vExpected.emplace_back(vPassing[i].second, -vPassing[i].first);
        }
        EXPECT_EQ(vListed, vExpected) << strPeptide << " " << key.second;
        ++iChecked;
    }
    // Most of BSA's panel precursors are in the library.
    EXPECT_GT(iChecked, 20u);
    EXPECT_NE(run.m_strStderr.find(" light ones by library intensity"), std::string::npos);
}

// Without --training-scores the trainer's out-of-fold scores beside the model give each panel
// peptide's percentile among the identified training peptides, recomputed here from that file; with
// a model that holds no calibration map a protein is weak below --weak-percentile and the probability
// is NA.
TEST_F(AssayPanelEndToEnd, PercentilesAmongTheIdentifiedTrainingPeptides)
{
    std::vector<double> vIdentified;
    for (const auto& vRow : Rows(ReadFile(s_pDir->File("result/DetectabilityScores.txt")))) {
        if (vRow[2] == "1") {
            vIdentified.push_back(std::stod(vRow[4]));
        }
    }
    ASSERT_FALSE(vIdentified.empty());
    for (const char* pWeak : {"0", "100"}) {
        const CRunResult run = Design("percentiles", {"--weak-percentile", pWeak}, "proteins.fasta", false,
                                      "result-nomap/DetectabilityModel.json");
        ASSERT_EQ(run.m_iStatus, 0) << run.m_strStderr;
        EXPECT_NE(run.m_strStderr.find("Percentiles among the identified training peptides of result"), std::string::npos);
        EXPECT_NE(run.m_strStderr.find("The model holds no calibration map"), std::string::npos) << run.m_strStderr;
        EXPECT_NE(Output("percentiles", "AssaySettings.txt")
                      .find(std::string(" --weak-percentile ") + pWeak + " (WeakProtein: percentile below " + pWeak + ")\n"),
                  std::string::npos);
        const auto vPanel = Rows(Output("percentiles", "AssayPanel.tsv"));
        ASSERT_FALSE(vPanel.empty());
        for (const auto& vRow : vPanel) {
            ASSERT_EQ(vRow.size(), 12u);
            EXPECT_EQ(vRow[11], "NA") << vRow[1];
            const double dScore = std::stod(vRow[5]);
            // The panel writes six significant digits: scores that close count as either side.
            double dBelow = 0.0;
            double dClose = 0.0;
            for (const double d : vIdentified) {
                const bool bClose = std::abs(d - dScore) <= 1e-5 * std::max(1.0, std::abs(dScore));
                dClose += bClose;
                dBelow += !bClose && d < dScore;
            }
            const double dExpected = 100.0 * (dBelow + dClose / 2) / static_cast<double>(vIdentified.size());
            EXPECT_NEAR(std::stod(vRow[8]), dExpected, 100.0 * (dClose / 2 + 1e-3) / static_cast<double>(vIdentified.size()))
                << vRow[1];
            // The weak mark follows the protein's first panel peptide; at 0 nothing is weak.
            if (std::string(pWeak) == "0") {
                EXPECT_EQ(vRow[9], "0");
            }
        }
        if (std::string(pWeak) == "100") {
            std::map<std::string, double> mapFirst;
            for (const auto& vRow : vPanel) {
                if (vRow[6] == "1") {
                    mapFirst[vRow[0]] = std::stod(vRow[8]);
                }
            }
            for (const auto& vRow : vPanel) {
                EXPECT_EQ(vRow[9], mapFirst.at(vRow[0]) < 100.0 ? "1" : "0") << vRow[0];
            }
        }
    }
}

// With the model's calibration map every candidate's Probability is the map (its knots read here from
// the model file, straight lines between them, the end values beyond) at the score written beside it,
// and a protein is weak when its first panel peptide's probability lies below --weak-probability.
TEST_F(AssayPanelEndToEnd, ProbabilitiesFromTheModelsCalibrationMap)
{
    const nlohmann::json model = nlohmann::json::parse(ReadFile(s_pDir->File("result/DetectabilityModel.json")));
    const nlohmann::json map = nlohmann::json::parse(model["learner"]["attributes"]["calibration"].get<std::string>());
    const std::vector<double> vKnots = map["scores"].get<std::vector<double>>();
    const std::vector<double> vProbabilities = map["probabilities"].get<std::vector<double>>();
    ASSERT_GE(vKnots.size(), 2u);
    const auto MapAt = [&](double dScore) {
        if (dScore <= vKnots.front()) {
            return vProbabilities.front();
        }
        if (dScore >= vKnots.back()) {
            return vProbabilities.back();
        }
        const size_t i = static_cast<size_t>(std::upper_bound(vKnots.begin(), vKnots.end(), dScore) - vKnots.begin());
        return vProbabilities[i - 1] +
               (dScore - vKnots[i - 1]) / (vKnots[i] - vKnots[i - 1]) * (vProbabilities[i] - vProbabilities[i - 1]);
    };
    // The score is written with six significant digits: the probability lies between the map's
    // values at the ends of the score's rounding interval (the map is monotone).
    const auto ExpectMapped = [&](const std::string& strScore, const std::string& strProbability, const std::string& strWhat) {
        const double dScore = std::stod(strScore);
        const double dHalf = 5e-6 * std::max(std::abs(dScore), 1e-300);
        const double dLow = MapAt(dScore - dHalf);
        const double dHigh = MapAt(dScore + dHalf);
        const double dProbability = std::stod(strProbability);
        EXPECT_GE(dProbability, dLow - 5e-6 * dLow - 1e-12) << strWhat;
        EXPECT_LE(dProbability, dHigh + 5e-6 * dHigh + 1e-12) << strWhat;
    };
    for (const char* pWeak : {"0", "1"}) {
        const CRunResult run = Design("probabilities", {"--weak-probability", pWeak});
        ASSERT_EQ(run.m_iStatus, 0) << run.m_strStderr;
        EXPECT_EQ(run.m_strStderr.find("calibration map"), std::string::npos) << run.m_strStderr;
        // A percentile limit given beside a map is said to be unused.
        const CRunResult both = Design("both-limits", {"--weak-probability", pWeak, "--weak-percentile", "50"});
        ASSERT_EQ(both.m_iStatus, 0) << both.m_strStderr;
        EXPECT_NE(both.m_strStderr.find("--weak-percentile is not used"), std::string::npos) << both.m_strStderr;
        EXPECT_NE(Output("probabilities", "AssaySettings.txt")
                      .find(std::string(" --weak-probability ") + pWeak + " (WeakProtein: probability below " + pWeak + ")\n"),
                  std::string::npos);
        const auto vPanel = Rows(Output("probabilities", "AssayPanel.tsv"));
        ASSERT_FALSE(vPanel.empty());
        std::map<std::string, double> mapFirst;
        for (const auto& vRow : vPanel) {
            ASSERT_EQ(vRow.size(), 12u);
            ExpectMapped(vRow[5], vRow[11], vRow[1]);
            if (vRow[6] == "1") {
                mapFirst[vRow[0]] = std::stod(vRow[11]);
            }
        }
        for (const auto& vRow : vPanel) {
            EXPECT_EQ(vRow[9], mapFirst.at(vRow[0]) < std::stod(pWeak) ? "1" : "0") << vRow[0];
        }
        const auto vCandidates = Rows(Output("probabilities", "AssayCandidates.tsv"));
        ASSERT_FALSE(vCandidates.empty());
        for (const auto& vRow : vCandidates) {
            ASSERT_EQ(vRow.size(), 18u);
            ExpectMapped(vRow[7], vRow[17], vRow[1]);
        }
    }
}

// Without a rule, the --proteins list decides the identifiers' form: bare accessions take the
// accession of each "sp|ACC|NAME" header, and standard error names the style and the matches.
TEST_F(AssayPanelEndToEnd, WithoutARuleTheProteinListFindsItsEntriesByAccession)
{
    WriteFile(s_pDir->File("bare.txt"), "PC\nPA\n");
    const CRunResult result =
        RunCommand(ToolPath("DesignAssayPanel"),
                   {"--model", "result/DetectabilityModel.json", "--fasta", "proteins.fasta", "--cleavage-model",
                    "cleavage.mat", "--masses", SourcePath("data/ResidueMasses.tsv"), "--threads", "1", "--output",
                    "out/norule", "--proteins", "bare.txt",
                    // The fixture's short peptides in the panel's range, so that the panel is not empty.
                    "--length", "3-30", "--precursor-mz", "100-5000", "--product-mz", "50-5000", "--min-ion", "y1",
                    "--min-transitions", "1"},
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

// A panel without a single peptide is no result: status 1 and the likely cause in one line, with the
// file that gives each protein's reason; the same proteins with the rule switched off make a panel.
TEST_F(AssayPanelEndToEnd, AnEmptyPanelEndsWithItsCause)
{
    // PD: one 40-residue piece without K or R, outside the range 3 to 30. PE: every peptide holds M.
    // PF and PG: the same sequence twice, so that every candidate is shared.
    WriteFile(s_pDir->File("long.fasta"), ">sp|PD|D_HUMAN\nAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n");
    WriteFile(s_pDir->File("met.fasta"), ">sp|PE|E_HUMAN\nMMMKMMMR\n");
    WriteFile(s_pDir->File("twins.fasta"), ">sp|PF|F_HUMAN\nGGGKWWWR\n>sp|PG|G_HUMAN\nGGGKWWWR\n");
    const std::string strWhere = "; out/empty/AssayProteinsWithoutPeptide.tsv gives each protein's reason.";
    const struct {
        const char* pFasta;
        std::vector<std::string> vMore;
        int iStatus;
        std::string strLine; // the line standard error must hold ("" for a panel)
    } aCases[] = {
        {"long.fasta",
         {},
         1,
         "Error:\tThe panel holds no peptide: no peptide of the 1 proteins lies in the panel's "
         "length range (--length)" +
             strWhere},
        {"met.fasta",
         {},
         1,
         "Error:\tThe panel holds no peptide: every candidate peptide held by one protein breaks "
         "an assay rule (switch rules off with --allow)" +
             strWhere},
        {"twins.fasta",
         {},
         1,
         "Error:\tThe panel holds no peptide: every candidate peptide is shared with another "
         "protein of twins.fasta" +
             strWhere},
        {"met.fasta", {"--allow", "met"}, 0, ""},
    };
    for (const auto& c : aCases) {
        const CRunResult run = Design("empty", c.vMore, c.pFasta);
        EXPECT_EQ(run.m_iStatus, c.iStatus) << c.pFasta << "\n" << run.m_strStderr;
        if (c.iStatus == 0) {
            EXPECT_EQ(PanelOf("empty", "PE").size(), 2u) << run.m_strStderr; // MMMK and MMMR
            EXPECT_EQ(run.m_strStderr.find("Error:"), std::string::npos) << run.m_strStderr;
        } else {
            EXPECT_NE(run.m_strStderr.find(c.strLine + "\n"), std::string::npos) << run.m_strStderr;
            // The files that explain it are kept.
            EXPECT_TRUE(fs::exists(s_pDir->File("out/empty/AssayProteinsWithoutPeptide.tsv"))) << c.pFasta;
        }
    }
}
