// The assay panel's library: every protein's own candidates and their uniqueness, the assay rules,
// the masses of the transition list, the ranking and choice of the panel, and the block-wise path.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "assay/AssayPanel.h"
#include "common/Text.h"
#include "detectability/model/Calibration.h"
#include "tests/TestSupport.h"
#include "input/Records.h"

using namespace testsupport;

namespace {

CProtein MakeProtein(const std::string& strName, const std::string& strSequence)
{
    CProtein protein;
    protein.m_strProteinName = strName;
    protein.m_strSequence = strSequence;
    return protein;
}

CEnzyme Enzyme(int iMin, int iMax)
{
    CEnzyme enzyme;
    enzyme.m_iMinLength = iMin;
    enzyme.m_iMaxLength = iMax;
    return enzyme;
}

std::vector<std::string> Sequences(const std::vector<CPeptide>& vPeptides)
{
    std::vector<std::string> vSequences;
    for (const CPeptide& peptide : vPeptides) {
        vSequences.push_back(peptide.m_strSequence);
    }
    return vSequences;
}

CResidueMasses BundledMasses()
{
    return CResidueMasses::Load(SourcePath("data/ResidueMasses.tsv"));
}

} // namespace

// P1 and P2 share GGIGK/GGLGK only through I = L; P1 and P3 share AAAR exactly.
TEST(AssayCandidates, UniquenessWithAndWithoutIL)
{
    const std::vector<CProtein> vProteins = {MakeProtein("P1", "GGIGKAAAR"), MakeProtein("P2", "GGLGKWWWR"),
                                             MakeProtein("P3", "AAARYYYK")};
    const CEnzyme enzyme = Enzyme(3, 30);
    CSharedPeptides same;
    same.Build(enzyme, vProteins, false);
    EXPECT_EQ(same.ProteinCount("GGIGK"), 2);
    EXPECT_EQ(same.ProteinCount("GGLGK"), 2);
    EXPECT_EQ(same.ProteinCount("AAAR"), 2);
    EXPECT_EQ(same.ProteinCount("WWWR"), 1);
    EXPECT_EQ(same.ProteinCount("GGIGKAAAR"), 1);

    CSharedPeptides distinct;
    distinct.Build(enzyme, vProteins, true);
    EXPECT_EQ(distinct.ProteinCount("GGIGK"), 1);
    EXPECT_EQ(distinct.ProteinCount("GGLGK"), 1);
    EXPECT_EQ(distinct.ProteinCount("AAAR"), 2);

    // A peptide twice in one protein counts one protein.
    CSharedPeptides repeated;
    repeated.Build(enzyme, {MakeProtein("R", "GGGKGGGK")}, false);
    EXPECT_EQ(repeated.ProteinCount("GGGK"), 1);
}

// Counts over many blocks of proteins are those of one thread: 600 proteins all hold WWWWK, every
// third holds MMMMR (200, spread over every block), each its own numbered peptide, and every fourth
// QQQQK twice (counted once for its protein).
TEST(AssayCandidates, UniquenessCountsAcrossBlocksAndThreads)
{
    std::vector<CProtein> vProteins;
    for (int i = 0; i < 600; ++i) {
        std::string strNumber;
        for (int n = i; n > 0 || strNumber.empty(); n /= 10) {
            strNumber += "ACDEFGHLMN"[n % 10];
        }
        vProteins.push_back(MakeProtein("P" + std::to_string(i), "WWWWK" + strNumber + "YK" + (i % 3 == 0 ? "MMMMR" : "") +
                                                                     (i % 4 == 0 ? "QQQQKQQQQK" : "")));
    }
    const CEnzyme enzyme = Enzyme(3, 30);
    for (const int iThreads : {1, 2, 5}) {
        SCOPED_TRACE("threads " + std::to_string(iThreads));
        CSharedPeptides shared;
        shared.Build(enzyme, vProteins, false, iThreads);
        EXPECT_EQ(shared.ProteinCount("WWWWK"), 600);
        EXPECT_EQ(shared.ProteinCount("MMMMR"), 200);
        EXPECT_EQ(shared.ProteinCount("QQQQK"), 150);
        EXPECT_EQ(shared.ProteinCount("QQQQKQQQQK"), 150);
        // Every third and every fourth protein: the twelfth ones hold MMMMRQQQQK.
        EXPECT_EQ(shared.ProteinCount("MMMMRQQQQK"), 50);
    }
}

// P3 lists AAAR although P1 produced it first (the run's digestion keeps it under P1 only); a
// protein without K or R longer than the range gives nothing; the flanks are the first occurrence's.
TEST(AssayCandidates, EveryProteinListsItsOwnPeptides)
{
    const std::vector<CProtein> vProteins = {MakeProtein("P1", "GGIGKAAAR"), MakeProtein("P3", "AAARYYYK"),
                                             MakeProtein("Long", std::string(40, 'A'))};
    const CEnzyme enzyme = Enzyme(3, 30);
    std::vector<CPeptide> vPeptides;
    DigestOwnPeptides(enzyme, vProteins, 1, vPeptides);
    EXPECT_EQ(Sequences(vPeptides), (std::vector<std::string>{"AAAR", "YYYK", "AAARYYYK"}));
    EXPECT_EQ(vPeptides[0].m_strProteinName, "P3");
    EXPECT_EQ(vPeptides[0].m_iProteinIndex, 1);
    EXPECT_EQ(vPeptides[1].m_cPreResidue, 'R');
    EXPECT_EQ(vPeptides[1].m_cNextResidue, ' ');
    EXPECT_EQ(vPeptides[2].m_iMCSiteNum, 1);
    vPeptides.clear();
    DigestOwnPeptides(enzyme, vProteins, 2, vPeptides);
    EXPECT_TRUE(vPeptides.empty());
}

TEST(AssayCandidates, LowerCaseIsReadAsUpperCaseAndOtherResiduesAreNamed)
{
    std::string strSequence = "mkAXbuK";
    EXPECT_EQ(NormaliseProteinSequence(strSequence), "XBU");
    EXPECT_EQ(strSequence, "MKAXBUK");
    std::string strClean = "peptidek";
    EXPECT_EQ(NormaliseProteinSequence(strClean), "");
    EXPECT_EQ(strClean, "PEPTIDEK");
}

// Each row breaks exactly the rules named (the peptide stands at iStart of the protein). The base
// "AGK|LVTPK|AG": a G before the K that cuts, an A after the peptide's K, nothing else.
TEST(AssayRules, EachRuleOnPeptidesThatBreakExactlyIt)
{
    struct CCase {
        const char* m_pProtein;
        size_t m_iStart;
        size_t m_iLength;
        bool m_bCarbamidomethyl;
        int m_iSkipNTerm;
        const char* m_pExpected;
    };
    const CCase aCases[] = {
        {"AGKLVTPKAG", 3, 5, false, 0, "-"},
        {"AGKAGKLVTPKAG", 3, 8, false, 0, "missed"}, // AGKLVTPK: inner K
        {"AGKAGMVTPKAG", 3, 7, false, 0, "met"},
        {"AGKAGCVTPKAG", 3, 7, false, 0, "cys"},
        {"AGKAGCVTPKAG", 3, 7, true, 0, "-"}, // carbamidomethylated C is allowed
        {"AGKQGLVTPKAG", 3, 7, false, 0, "nterm-q"},
        {"AGKEGLVTPKAG", 3, 7, false, 0, "nterm-q"}, // pyro-glutamate from E too
        {"AGKANLSTPKAG", 3, 7, false, 0, "nxst"},    // N-L-S
        {"AGKANPSTPKAG", 3, 7, false, 0, "-"},       // N-P-S is no motif
        {"AGKAGLVNKSG", 3, 6, false, 0, "nxst"},     // N-K-S runs past the peptide's end
        {"AGKADPVTPKAG", 3, 7, false, 0, "dp"},
        {"AGKADGVTPKAG", 3, 7, false, 0, "dg"},
        {"AGKANGVTPKAG", 3, 7, false, 0, "ng"},
        {"AKRLVTPKAG", 3, 5, false, 0, "ragged"},  // K before the R that cuts
        {"AGKLVTPKRAG", 3, 5, false, 0, "ragged"}, // R right after the peptide's K
        {"MLVTPKAG", 1, 5, false, 0, "-"},         // after the initiator M: no cut there
        {"AGKLVTPKAG", 3, 5, false, 4, "nterm"},   // starts at residue 4
        {"AGKLVTPKAG", 3, 5, false, 3, "-"},       // the first 3 residues are before it
        {"AGKAGXVTPKAG", 3, 7, false, 0, "residue"},
    };
    for (const CCase& c : aCases) {
        const std::uint32_t iBroken =
            BrokenRules(c.m_pProtein, c.m_iStart, c.m_iLength, c.m_bCarbamidomethyl, c.m_iSkipNTerm);
        EXPECT_EQ(RuleNames(iBroken), c.m_pExpected) << c.m_pProtein << " at " << c.m_iStart;
    }
    // A peptide breaking two rules lists both, in rule order.
    EXPECT_EQ(RuleNames(BrokenRules("AGKMCK", 3, 3, false, 0)), "met,cys");
}

TEST(AssayRules, AllowListNamesRules)
{
    EXPECT_EQ(ParseAllowedRules("met,nterm-q"), RuleBit(EAssayRule::Met) | RuleBit(EAssayRule::NTermQE));
    EXPECT_EQ(ParseAllowedRules(""), 0u);
    try {
        ParseAllowedRules("met,oxidation");
        FAIL() << "an unknown rule was accepted";
    } catch (const CAssayError& e) {
        EXPECT_NE(std::string(e.what()).find("oxidation"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("nterm-q"), std::string::npos) << e.what();
    }
}

// Hand computation from the residue masses (Unimod), water 18.010565 and proton 1.007276:
// GAK: 57.021464 + 71.037114 + 128.094963 = 256.153541, M = 274.164106;
//   2+: (274.164106 + 2.014552) / 2 = 138.089329; 3+: (274.164106 + 3.021828) / 3 = 92.395311.
//   y2 (AK) = 71.037114 + 128.094963 + 18.010565 + 1.007276 = 218.149918; y1 (K) = 147.112804.
// CDK: 103.009185 + 115.026943 + 128.094963 + 18.010565 = 364.141656;
//   2+: 183.078104, 3+: 122.387828; carbamidomethyl C adds 57.021464: M = 421.163120,
//   2+: 211.588836, 3+: 141.394983. y2 (DK) = 262.139747, y1 = 147.112804.
TEST(AssayMasses, PrecursorAndFragmentMzByHand)
{
    const CResidueMasses masses = BundledMasses();
    EXPECT_NEAR(PrecursorMz("GAK", masses, false, 2), 138.089329, 1e-4);
    EXPECT_NEAR(PrecursorMz("GAK", masses, false, 3), 92.395311, 1e-4);
    EXPECT_NEAR(PrecursorMz("CDK", masses, false, 2), 183.078104, 1e-4);
    EXPECT_NEAR(PrecursorMz("CDK", masses, false, 3), 122.387828, 1e-4);
    EXPECT_NEAR(PrecursorMz("CDK", masses, true, 2), 211.588836, 1e-4);
    EXPECT_NEAR(PrecursorMz("CDK", masses, true, 3), 141.394983, 1e-4);

    // GAK 2+: both y ions lie above 138.09, the longest first.
    const std::vector<CTransition> vGak = SelectTransitions("GAK", masses, false, 2, 4);
    ASSERT_EQ(vGak.size(), 2u);
    EXPECT_EQ(vGak[0].m_iIonLength, 2);
    EXPECT_NEAR(vGak[0].m_dProductMz, 218.149918, 1e-4);
    EXPECT_NEAR(vGak[1].m_dProductMz, 147.112804, 1e-4);
    EXPECT_NEAR(vGak[1].m_dPrecursorMz, 138.089329, 1e-4);
    // CDK with carbamidomethyl: at 2+ only y2 is above 211.59; at 3+ (141.39) y1 is too; one asked, one given.
    EXPECT_EQ(SelectTransitions("CDK", masses, true, 2, 4).size(), 1u);
    EXPECT_EQ(SelectTransitions("CDK", masses, true, 3, 4).size(), 2u);
    EXPECT_EQ(SelectTransitions("CDK", masses, true, 3, 1).size(), 1u);
    EXPECT_EQ(ModifiedSequence("CDKC", true), "C[+57.021464]DKC[+57.021464]");
    EXPECT_EQ(ModifiedSequence("CDK", false), "CDK");
}

TEST(AssayMasses, TableErrorsNameFileAndLine)
{
    std::istringstream issBad("Name\tMonoisotopicMass\nG\tabc\n");
    try {
        CResidueMasses::Read(issBad, "masses.tsv");
        FAIL();
    } catch (const CAssayError& e) {
        EXPECT_NE(std::string(e.what()).find("masses.tsv line 2"), std::string::npos) << e.what();
    }
    std::istringstream issShort("G\t57.021464\n");
    EXPECT_THROW(CResidueMasses::Read(issShort, "masses.tsv"), CAssayError);
}

namespace {

CAssayCandidate Candidate(const std::string& strPeptide, size_t iStart, double dScore, int iSpectra = 0, int iProteinNum = 1,
                          std::uint32_t iBroken = 0)
{
    CAssayCandidate candidate;
    candidate.m_strPeptide = strPeptide;
    candidate.m_iStart = iStart;
    candidate.m_iEnd = iStart + strPeptide.size() - 1;
    candidate.m_dScore = dScore;
    candidate.m_iSpectra = iSpectra;
    candidate.m_iProteinNum = iProteinNum;
    candidate.m_iBroken = iBroken;
    return candidate;
}

} // namespace

// A (0.9), B (0.5, seen in 3 spectra), C (0.7): observed first gives B, A, C; by score A, C, B.
TEST(AssayPanelChoice, ObservedPeptidesRankFirstUnlessRankedByScore)
{
    CAssaySettings settings;
    settings.m_iTop = 2;
    std::vector<CAssayCandidate> v = {Candidate("AAAK", 1, 0.9), Candidate("CCCK", 5, 0.5, 3), Candidate("DDDK", 9, 0.7)};
    RankAndChoose(v, settings);
    EXPECT_EQ(v[1].m_iRank, 1);
    EXPECT_EQ(v[0].m_iRank, 2);
    EXPECT_EQ(v[2].m_iRank, 3);
    EXPECT_EQ(v[1].m_iPanelRank, 1);
    EXPECT_EQ(v[0].m_iPanelRank, 2);
    EXPECT_EQ(v[2].m_eStatus, ECandidateStatus::BelowTop);

    settings.m_bRankByScore = true;
    RankAndChoose(v, settings);
    EXPECT_EQ(v[0].m_iPanelRank, 1);
    EXPECT_EQ(v[2].m_iPanelRank, 2);
    EXPECT_EQ(v[1].m_iPanelRank, 0);
}

// Shared and rule-breaking candidates stay out whatever their score; an allowed rule lets one in; of a
// nested pair only the better one is taken.
TEST(AssayPanelChoice, SharedRulesAndNestedPairs)
{
    CAssaySettings settings;
    settings.m_iTop = 3;
    std::vector<CAssayCandidate> v = {
        Candidate("VLSPADK", 1, 0.95, 0, 2),                           // shared with another protein
        Candidate("MLSPADR", 20, 0.9, 0, 1, RuleBit(EAssayRule::Met)), // oxidation
        Candidate("LLSPADKTNVK", 30, 0.8),                             // holds LLSPADK
        Candidate("LLSPADK", 30, 0.7),
        Candidate("GGGGR", 50, 0.6),
        Candidate("TTTTR", 60, 0.5),
    };
    RankAndChoose(v, settings);
    EXPECT_EQ(v[0].m_eStatus, ECandidateStatus::Shared);
    EXPECT_EQ(v[1].m_eStatus, ECandidateStatus::Rule);
    EXPECT_EQ(v[2].m_iPanelRank, 1);
    EXPECT_EQ(v[3].m_eStatus, ECandidateStatus::Nested);
    EXPECT_EQ(v[4].m_iPanelRank, 2);
    EXPECT_EQ(v[5].m_iPanelRank, 3);

    settings.m_rules.m_iAllowed = RuleBit(EAssayRule::Met);
    RankAndChoose(v, settings);
    EXPECT_EQ(v[1].m_iPanelRank, 1);
    EXPECT_EQ(v[2].m_iPanelRank, 2);
    EXPECT_EQ(v[4].m_iPanelRank, 3);
    EXPECT_EQ(v[5].m_eStatus, ECandidateStatus::BelowTop);
}

TEST(AssayPanelChoice, ReasonsOfProteinsWithoutPeptide)
{
    CAssaySettings settings;
    settings.m_iMinLength = 7;
    settings.m_iMaxLength = 25;
    std::vector<CAssayCandidate> vNone;
    EXPECT_EQ(NoPeptideReason(vNone, settings), "no peptide in the length range 7-25");
    std::vector<CAssayCandidate> vShared = {Candidate("AAAAAAK", 1, 0.5, 0, 2), Candidate("CCCCCCK", 8, 0.4, 0, 3)};
    RankAndChoose(vShared, settings);
    EXPECT_EQ(NoPeptideReason(vShared, settings), "all shared with another protein");
    std::vector<CAssayCandidate> vRules = {Candidate("AAAAAAK", 1, 0.5, 0, 1, RuleBit(EAssayRule::Cys))};
    RankAndChoose(vRules, settings);
    EXPECT_EQ(NoPeptideReason(vRules, settings), "all break a rule");
    std::vector<CAssayCandidate> vMixed = {Candidate("AAAAAAK", 1, 0.5, 0, 2),
                                           Candidate("CCCCCCK", 8, 0.4, 0, 1, RuleBit(EAssayRule::Cys))};
    RankAndChoose(vMixed, settings);
    EXPECT_EQ(NoPeptideReason(vMixed, settings), "all shared or break a rule");
    std::vector<CAssayCandidate> vOne = {Candidate("AAAAAAK", 1, 0.5)};
    RankAndChoose(vOne, settings);
    EXPECT_EQ(NoPeptideReason(vOne, settings), "");
}

// The block-wise path writes the same files as the one-block path, with one thread or several (the
// pieces then digested, scored and ranked by workers while the calling thread writes): a scorer that
// depends on the peptide alone (its length and residues) stands in for the models. What the scorer
// tells its messages reaches the reporter in protein order whatever thread scored the piece.
TEST(AssayPanelFiles, BlocksGiveTheSameFilesAsOneBlock)
{
    const std::vector<CProtein> vProteins = {MakeProtein("P1", "MAGLVTPKDDGSWRAAAKLLNGTRCAGEPKR"),
                                             MakeProtein("P2", "GGIGKAAARWWWPEDLK"), MakeProtein("P3", "AAARYYYKQQEEPPTTK"),
                                             MakeProtein("P4", std::string(40, 'A')), MakeProtein("P5", "LLSPADKTNVKAAWGK")};
    CAssaySettings settings;
    settings.m_iMinLength = 3;
    settings.m_iMaxLength = 30;
    // The fixture's peptides are short: the panel's limits are opened to them.
    settings.m_rules.m_iMinLength = 3;
    settings.m_rules.m_iMaxLength = 30;
    settings.m_ions.m_dPrecursorMzMin = 100.0;
    settings.m_ions.m_dPrecursorMzMax = 5000.0;
    settings.m_ions.m_dProductMzMin = 50.0;
    settings.m_ions.m_dProductMzMax = 5000.0;
    settings.m_ions.m_iMinIon = 1;
    settings.m_ions.m_iMinTransitions = 1;
    settings.m_iTop = 2;
    CSharedPeptides shared;
    shared.Build(AssayEnzyme(settings), vProteins, false);
    CObservedPeptides observed;
    observed.AddTable("Sequence\tMS/MS IDs\nYYYK\t1;2\n", "table");
    const CResidueMasses masses = BundledMasses();
    const CPeptideScorer scorer = [](std::vector<CPeptide>& vPeptides, CRunReporter& messages) {
        std::vector<double> vScores;
        for (CPeptide& peptide : vPeptides) {
            messages.Diagnostic(peptide.m_strProteinName + " " + peptide.m_strSequence + "\n");
            peptide.m_dCleavagePro = 1.0 / static_cast<double>(1 + peptide.m_iMCSiteNum);
            vScores.push_back(static_cast<double>(peptide.m_strSequence[1] % 7) / 10.0 +
                              static_cast<double>(peptide.m_strSequence.size()) / 1000.0);
        }
        return vScores;
    };
    const std::vector<size_t> vAll = {0, 1, 2, 3, 4};
    CTempDir dir;
    // Block size and threads; the first case, everything at once on one thread, is the reference.
    const std::pair<size_t, int> aCases[] = {{0, 1}, {1, 1}, {2, 1}, {1, 3}, {2, 4}, {0, 2}, {3, 8}};
    std::string strReference;
    std::string strReferenceMessages;
    for (const auto& [iBlock, iThreads] : aCases) {
        SCOPED_TRACE("block " + std::to_string(iBlock) + ", threads " + std::to_string(iThreads));
        settings.m_strOutputDir = dir.File("block" + std::to_string(iBlock) + "-t" + std::to_string(iThreads));
        std::filesystem::create_directory(settings.m_strOutputDir);
        settings.m_iBlockProteins = iBlock;
        CAssayPanelWriter writer(settings, masses);
        writer.Open();
        CRecordingReporter messages;
        DesignAssayPanel(vProteins, vAll, settings, shared, observed, scorer, writer, iThreads, &messages);
        writer.Close();
        std::string strAll;
        for (const char* pName :
             {kPanelFileName, kCandidatesFileName, kWithoutPeptideFileName, kTransitionsFileName, kPeptideListFileName,
              kAssayLibraryFileName, kSettingsFileName}) {
            strAll += ReadFile(settings.m_strOutputDir + "/" + pName);
        }
        EXPECT_EQ(writer.Counts().m_iProteinNum, 5u);
        if (strReference.empty()) {
            strReference = strAll;
            strReferenceMessages = messages.DiagnosticText();
            // The digestion's order: P1's peptides first, P4 (no K or R) none, P5's last.
            EXPECT_EQ(strReferenceMessages.rfind("P1 MAGLVTPK\n", 0), 0u) << strReferenceMessages;
            EXPECT_LT(strReferenceMessages.rfind("P3 "), strReferenceMessages.find("P5 "));
            EXPECT_EQ(strReferenceMessages.find("P4 "), std::string::npos);
        } else {
            EXPECT_EQ(strAll, strReference);
            EXPECT_EQ(messages.DiagnosticText(), strReferenceMessages);
        }
    }
    // P4 (no K or R, 40 residues) has no candidate; YYYK, seen in two spectra, leads P3's panel.
    const std::string strWithout = ReadFile(dir.File("block0-t1/") + kWithoutPeptideFileName);
    EXPECT_NE(strWithout.find("P4\tno peptide in the length range 3-30\t0\t0\t0\tNA\tNA\tNA\n"), std::string::npos)
        << strWithout;
    const std::string strPanel = ReadFile(dir.File("block0-t1/") + kPanelFileName);
    EXPECT_NE(strPanel.find("P3\tYYYK\t5\t8\t1\t"), std::string::npos) << strPanel;
    // Rank 1, two spectra, no percentile without training scores and no probability without a
    // calibration map; YYYK (m/z 318.7 at 2+, 212.8 at 3+) has a y ion above its precursor at both charges.
    EXPECT_NE(strPanel.find("\t1\t2\tNA\tNA\t2,3\tNA\n"), std::string::npos) << strPanel;
    // AAAR lies in P2 and P3: shared in both, in neither panel.
    const std::string strCandidates = ReadFile(dir.File("block0-t1/") + kCandidatesFileName);
    EXPECT_NE(strCandidates.find("P2\tAAAR\t6\t9\t"), std::string::npos);
    EXPECT_NE(strCandidates.find("P3\tAAAR\t1\t4\t"), std::string::npos);
    EXPECT_EQ(strPanel.find("AAAR\t"), std::string::npos);
}

// A scorer that fails on one piece ends the panel with its error, on one thread or several: the
// proteins before it are written, in order, and none after it (the workers may have scored them).
TEST(AssayPanelFiles, AScorerFailureStopsTheWritingAtItsPiece)
{
    const std::vector<CProtein> vProteins = {MakeProtein("P1", "AAAAK"), MakeProtein("P2", "GGGGK"),
                                             MakeProtein("P3", "WWWWK"), MakeProtein("P4", "CCCCK"),
                                             MakeProtein("P5", "LLLLK")};
    const CPeptideScorer scorer = [](std::vector<CPeptide>& vPeptides, CRunReporter& messages) {
        std::vector<double> vScores;
        for (CPeptide& peptide : vPeptides) {
            if (peptide.m_strSequence == "WWWWK") {
                throw CAssayError("no score for WWWWK");
            }
            messages.Diagnostic(peptide.m_strProteinName + "\n");
            peptide.m_dCleavagePro = 1.0;
            vScores.push_back(0.5);
        }
        return vScores;
    };
    const CResidueMasses masses = BundledMasses();
    for (const int iThreads : {1, 3}) {
        SCOPED_TRACE("threads " + std::to_string(iThreads));
        CTempDir dir;
        CAssaySettings settings;
        settings.m_strOutputDir = dir.Str();
        settings.m_iMinLength = 3;
        settings.m_iMaxLength = 30;
        settings.m_iBlockProteins = 1;
        CSharedPeptides shared;
        shared.Build(AssayEnzyme(settings), vProteins, false);
        const CObservedPeptides observed;
        CAssayPanelWriter writer(settings, masses);
        writer.Open();
        CRecordingReporter messages;
        try {
            DesignAssayPanel(vProteins, {0, 1, 2, 3, 4}, settings, shared, observed, scorer, writer, iThreads, &messages);
            ADD_FAILURE() << "the scorer's error did not reach the caller";
        } catch (const CAssayError& error) {
            EXPECT_STREQ(error.what(), "no score for WWWWK");
        }
        EXPECT_EQ(writer.Counts().m_iProteinNum, 2u);
        EXPECT_EQ(messages.DiagnosticText(), "P1\nP2\n");
    }
}

// Each candidate's probability is the model's map applied to its score, and with a map the weak mark
// goes by that probability, not by the percentile; without a map the probability is NA and the
// percentile decides. The map rises in a straight line from (0, 0) to (1, 0.5) and holds its end values
// beyond; the scorer gives every peptide a score by its first residue.
TEST(AssayPanelFiles, TheCalibratedProbabilityAndTheWeakMark)
{
    const std::vector<CProtein> vProteins = {MakeProtein("P1", "AAAAK"), MakeProtein("P2", "GGGGK"),
                                             MakeProtein("P3", "WWWWK"), MakeProtein("P4", "CCCCK"),
                                             MakeProtein("P5", "LLLLK")};
    const CPeptideScorer scorer = [](std::vector<CPeptide>& vPeptides, CRunReporter&) {
        std::vector<double> vScores;
        for (CPeptide& peptide : vPeptides) {
            peptide.m_dCleavagePro = 1.0;
            const char c = peptide.m_strSequence[0];
            vScores.push_back(c == 'A' ? 0.4 : c == 'G' ? 0.1 : c == 'W' ? 1.5 : c == 'C' ? -0.5 : 0.3);
        }
        return vScores;
    };
    CCalibrationMap map;
    map.m_vScores = {0.0, 1.0};
    map.m_vProbabilities = {0.0, 0.5};
    const CResidueMasses masses = BundledMasses();
    // Per protein: the panel's Probability and WeakProtein (P4's from the proteins-without-peptide
    // file: CCCCK breaks the rule cys); with the map, weak below 0.1; without it, below the 10th
    // percentile of the identified training scores 0.5 and 0.6, which only W's 1.5 passes.
    const struct {
        bool bMap;
        std::map<std::string, std::pair<std::string, std::string>> mapExpected;
    } aCases[] = {
        {true,
         {{"P1", {"0.2", "0"}}, {"P2", {"0.05", "1"}}, {"P3", {"0.5", "0"}}, {"P4", {"0", "1"}}, {"P5", {"0.15", "0"}}}},
        {false,
         {{"P1", {"NA", "1"}}, {"P2", {"NA", "1"}}, {"P3", {"NA", "0"}}, {"P4", {"NA", "1"}}, {"P5", {"NA", "1"}}}},
    };
    for (const auto& testCase : aCases) {
        CTempDir dir;
        CAssaySettings settings;
        settings.m_strOutputDir = dir.Str();
        settings.m_iMinLength = 3;
        settings.m_iMaxLength = 30;
        settings.m_rules.m_iMinLength = 3;
        settings.m_ions.m_dPrecursorMzMin = 100.0;
        settings.m_ions.m_dPrecursorMzMax = 5000.0;
        settings.m_ions.m_dProductMzMin = 50.0;
        settings.m_ions.m_dProductMzMax = 5000.0;
        settings.m_ions.m_iMinIon = 1;
        settings.m_ions.m_iMinTransitions = 1;
        settings.m_vIdentifiedScores = {0.5, 0.6};
        settings.m_pCalibration = testCase.bMap ? &map : nullptr;
        CSharedPeptides shared;
        shared.Build(AssayEnzyme(settings), vProteins, false);
        const CObservedPeptides observed;
        CAssayPanelWriter writer(settings, masses);
        writer.Open();
        DesignAssayPanel(vProteins, {0, 1, 2, 3, 4}, settings, shared, observed, scorer, writer);
        writer.Close();
        std::map<std::string, std::pair<std::string, std::string>> mapWritten;
        const auto Rows = [](const std::string& strText) {
            std::vector<std::vector<std::string>> vRows;
            for (const std::string& strLine : SplitString(strText, '\n')) {
                if (!strLine.empty() && strLine[0] != '#' && strLine.rfind("Protein\t", 0) != 0) {
                    vRows.push_back(SplitString(strLine, '\t'));
                }
            }
            return vRows;
        };
        for (const auto& vRow : Rows(ReadFile(dir.File(kPanelFileName)))) {
            ASSERT_EQ(vRow.size(), 12u);
            mapWritten[vRow[0]] = {vRow[11], vRow[9]};
        }
        for (const auto& vRow : Rows(ReadFile(dir.File(kWithoutPeptideFileName)))) {
            ASSERT_EQ(vRow.size(), 8u);
            mapWritten[vRow[0]] = {vRow[7], vRow[6]};
        }
        EXPECT_EQ(mapWritten, testCase.mapExpected) << (testCase.bMap ? "with the map" : "without a map");
        // Every candidate row carries the same probability as its panel row.
        for (const auto& vRow : Rows(ReadFile(dir.File(kCandidatesFileName)))) {
            ASSERT_EQ(vRow.size(), 18u);
            EXPECT_EQ(vRow[17], testCase.mapExpected.at(vRow[0]).first) << vRow[1];
        }
        EXPECT_EQ(writer.Counts().m_iWeakProteinNum, testCase.bMap ? 1u : 3u);
        EXPECT_NE(PanelSummaryText(writer.Counts())
                      .find(testCase.bMap ? "is weak (probability below 0.1)" : "is weak (percentile below 10)"),
                  std::string::npos);
    }
}

TEST(AssayPanelFiles, TheScoreIsDefinedByWhatTheModelLearnt)
{
    // A ranking model's scores order the peptides of a protein; only a binary model's are probabilities.
    const CResidueMasses masses = BundledMasses();
    for (const bool bRanking : {false, true}) {
        CTempDir dir;
        CAssaySettings settings;
        settings.m_strOutputDir = dir.Str();
        settings.m_bRankingScores = bRanking;
        CAssayPanelWriter writer(settings, masses);
        writer.Open();
        writer.Close();
        for (const char* pName : {kPanelFileName, kCandidatesFileName}) {
            const std::string strText = ReadFile(dir.File(pName));
            EXPECT_EQ(strText.find("it is not a probability") != std::string::npos, bRanking) << pName;
            EXPECT_EQ(strText.find("estimate of the probability") != std::string::npos, !bRanking) << pName;
            EXPECT_NE(strText.find("# CleavageProbability: "), std::string::npos) << pName;
        }
    }
}
