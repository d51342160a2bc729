#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "common/RunReporter.h"
#include "cleavage/Digestion.h"
#include "tests/TestSupport.h"
#include "tests/RecordBuilders.h"

using namespace testsupport;

namespace {

using CStrings = std::vector<std::string>;

} // namespace

TEST(Digest, TrypsinPiecesInTheirOrder)
{
    struct Case {
        std::string strProtein;
        int iMin;
        int iMax;
        CStrings vExpected;
    };
    const Case aCases[] = {
        // No proline rule: MAK and PGR are split at the K before P.
        {"MAKPGRSTK", 1, 1000, {"MAK", "PGR", "STK", "MAKPGR", "PGRSTK", "MAKPGRSTK", "AK", "AKPGR", "AKPGRSTK"}},
        {"MAKPGRSTK", 4, 8, {"MAKPGR", "PGRSTK", "AKPGR", "AKPGRSTK"}},
        // The protein end closes the last piece.
        {"MAKPGRST", 1, 1000, {"MAK", "PGR", "ST", "MAKPGR", "PGRST", "MAKPGRST", "AK", "AKPGR", "AKPGRST"}},
        // The C-terminal one-residue K is never cut off; the methionine rule still gives K (residue 1).
        {"MKRK", 1, 1000, {"MK", "R", "MKR", "RK", "MKRK", "K", "KR", "KRK"}},
        // Without K or R the protein is its own peptide, whatever the length range.
        {"AGGHT", 10, 20, {"AGGHT"}},
        {"AGGHT", 1, 3, {"AGGHT"}},
        // An empty range keeps nothing but site-less proteins.
        {"MAKPGRSTK", 1000, 0, {}},
        // At most two missed cleavages.
        {"AKAKAKAK", 1, 1000, {"AK", "AKAK", "AKAKAK"}},
        // A piece produced twice in one protein is kept once, in its first place.
        {"GKGKWGK", 1, 1000, {"GK", "WGK", "GKGK", "GKWGK", "GKGKWGK"}},
        // Three copies of a piece and two of a longer one: each kept at its first place only.
        {"GGKGGKGGK", 1, 1000, {"GGK", "GGKGGK", "GGKGGKGGK"}},
        // Repeats next to the methionine rule's pieces.
        {"MGKMGK", 1, 1000, {"MGK", "MGKMGK", "GK", "GKMGK"}},
        {"MKMK", 1, 1000, {"MK", "MKMK", "K", "KMK"}},
        // An empty sequence has no peptide.
        {"", 0, 1000, {}},
    };
    for (const Case& c : aCases) {
        CEnzyme enzyme;
        enzyme.m_iMinLength = c.iMin;
        enzyme.m_iMaxLength = c.iMax;
        EXPECT_EQ(enzyme.Digest(c.strProtein), c.vExpected) << c.strProtein << " " << c.iMin << "-" << c.iMax;
    }
}

// Proteins of two or three residue kinds repeat their pieces many times over, so the search for a
// protein's repeats meets long runs of equal sequences (and of equal hashes) in its table. Expected:
// every piece the enzyme's rule produces, in its order, each sequence at its first production only,
// with the spans' hashes those of their sequences.
TEST(Digest, RepetitiveProteinsKeepEachSequenceOnceInOrder)
{
    CEnzyme enzyme;
    enzyme.m_iMinLength = 1;
    enzyme.m_iMaxLength = 1000;
    std::mt19937 engine(3);
    for (const std::string strAlphabet : {"GK", "GKA", "MKR"}) {
        for (size_t iLength : {1u, 2u, 17u, 60u, 300u, 1200u}) {
            std::uniform_int_distribution<size_t> pick(0, strAlphabet.size() - 1);
            std::string strProtein;
            for (size_t i = 0; i < iLength; ++i) {
                strProtein += strAlphabet[pick(engine)];
            }
            // The rule spelt out: sites after K and R, the end closes the last piece, up to two missed
            // cleavages, no one-residue piece at the end, then the pieces once more without a leading M.
            std::vector<size_t> vEnds;
            for (size_t i = 0; i < strProtein.size(); ++i) {
                if (strProtein[i] == 'K' || strProtein[i] == 'R') {
                    vEnds.push_back(i);
                }
            }
            CStrings vProduced;
            if (vEnds.empty()) {
                vProduced.push_back(strProtein);
            } else {
                if (vEnds.back() != strProtein.size() - 1) {
                    vEnds.push_back(strProtein.size() - 1);
                }
                for (size_t g = 0; g <= 2 && g < vEnds.size(); ++g) {
                    for (size_t j = 0; j + g < vEnds.size(); ++j) {
                        const size_t iStart = j == 0 ? 0 : vEnds[j - 1] + 1;
                        if (vEnds[j + g] == strProtein.size() - 1 && iStart >= strProtein.size() - 1) {
                            continue;
                        }
                        vProduced.push_back(strProtein.substr(iStart, vEnds[j + g] - iStart + 1));
                    }
                }
                if (strProtein[0] == 'M') {
                    for (size_t j = 0; j <= 2 && j < vEnds.size(); ++j) {
                        if (vEnds[j] >= 1) {
                            vProduced.push_back(strProtein.substr(1, vEnds[j]));
                        }
                    }
                }
            }
            CStrings vExpected;
            std::set<std::string> setSeen;
            for (const std::string& strPiece : vProduced) {
                if (setSeen.insert(strPiece).second) {
                    vExpected.push_back(strPiece);
                }
            }
            EXPECT_EQ(enzyme.Digest(strProtein), vExpected) << strProtein;
            std::vector<std::pair<size_t, size_t>> vSpans;
            std::vector<uint64_t> vHashes;
            enzyme.DigestSpans(strProtein, vSpans, vHashes);
            ASSERT_EQ(vHashes.size(), vSpans.size());
            for (size_t i = 0; i < vSpans.size(); ++i) {
                EXPECT_EQ(vHashes[i], PeptideHash(std::string_view(strProtein).substr(vSpans[i].first, vSpans[i].second)));
            }
        }
    }
}

TEST(SetPeptideLengthRange, ShortestAndLongestIdentifiedPeptide)
{
    CConsoleLogReporter reporter;
    CCapture capture;
    CBasicParameters basicParameters;
    std::vector<CPeptide> vPeptides(3);
    vPeptides[0].m_strSequence = "PEPTIDE";
    vPeptides[1].m_strSequence = "PEPTIDEPEPTI";
    vPeptides[2].m_strSequence = "PEPTIDEPE";
    SetPeptideLengthRange(basicParameters, vPeptides, reporter);
    EXPECT_EQ(basicParameters.m_iMinPeptideLength, 7);
    EXPECT_EQ(basicParameters.m_iMaxPeptideLength, 12);
    SetPeptideLengthRange(basicParameters, {}, reporter);
    EXPECT_EQ(basicParameters.m_iMinPeptideLength, 1000);
    EXPECT_EQ(basicParameters.m_iMaxPeptideLength, 0);
    const std::string strExpected = "The minimum length of identified peptides is 7\n"
                                    "The maximum length of identified peptides is 12\n"
                                    "The minimum length of identified peptides is 1000\n"
                                    "The maximum length of identified peptides is 0\n";
    EXPECT_EQ(capture.Console(), strExpected);
    EXPECT_EQ(capture.Log(), strExpected);
}

TEST(InSilicoDigest, FirstProteinOwnsSharedPeptidesAndFlanksComeFromTheFirstOccurrence)
{
    CConsoleLogReporter reporter;
    CCapture capture;
    CBasicParameters basicParameters;
    basicParameters.m_iMinPeptideLength = 1;
    basicParameters.m_iMaxPeptideLength = 1000;
    const std::vector<CProtein> vProteins = {
        MakeProtein("P0", "MKRK", true),                                           // training half: not digested
        MakeProtein("P1", "MAKPGRSTK", false), MakeProtein("P2", "PGRAAK", false), // PGR belongs to P1
        MakeProtein("P3", "WGKRGK", false),                                        // GK is cut at 4 but first occurs at 1
    };
    std::vector<CPeptide> vDigested(2);
    InSilicoDigest(basicParameters, vDigested, vProteins, 1, reporter);

    struct Expected {
        std::string strSequence;
        std::string strProtein;
        int iProteinIndex;
        char cPre;
        char cNext;
        std::map<int, double> mapInner;
    };
    const Expected aExpected[] = {
        {"MAK", "P1", 1, ' ', 'P', {}},
        {"PGR", "P1", 1, 'K', 'S', {}},
        {"STK", "P1", 1, 'R', ' ', {}},
        {"MAKPGR", "P1", 1, ' ', 'S', {{2, 0.0}}},
        {"PGRSTK", "P1", 1, 'K', ' ', {{2, 0.0}}},
        {"MAKPGRSTK", "P1", 1, ' ', ' ', {{2, 0.0}, {5, 0.0}}},
        {"AK", "P1", 1, 'M', 'P', {}},
        {"AKPGR", "P1", 1, 'M', 'S', {{1, 0.0}}},
        {"AKPGRSTK", "P1", 1, 'M', ' ', {{1, 0.0}, {4, 0.0}}},
        {"AAK", "P2", 2, 'R', ' ', {}},
        {"PGRAAK", "P2", 2, ' ', ' ', {{2, 0.0}}},
        {"WGK", "P3", 3, ' ', 'R', {}},
        {"R", "P3", 3, 'K', 'G', {}},
        {"GK", "P3", 3, 'W', 'R', {}},
        {"WGKR", "P3", 3, ' ', 'G', {{2, 0.0}}},
        {"RGK", "P3", 3, 'K', ' ', {{0, 0.0}}},
        {"WGKRGK", "P3", 3, ' ', ' ', {{2, 0.0}, {3, 0.0}}},
    };
    ASSERT_EQ(vDigested.size(), std::size(aExpected));
    for (size_t i = 0; i < vDigested.size(); ++i) {
        const CPeptide& peptide = vDigested[i];
        const Expected& e = aExpected[i];
        EXPECT_EQ(peptide.m_strSequence, e.strSequence) << i;
        EXPECT_EQ(peptide.m_strProteinName, e.strProtein) << e.strSequence;
        EXPECT_EQ(peptide.m_iProteinIndex, e.iProteinIndex) << e.strSequence;
        EXPECT_EQ(peptide.m_cPreResidue, e.cPre) << e.strSequence;
        EXPECT_EQ(peptide.m_cNextResidue, e.cNext) << e.strSequence;
        EXPECT_EQ(peptide.m_mapInnerSitePro, e.mapInner) << e.strSequence;
        EXPECT_EQ(peptide.m_iMCSiteNum, static_cast<int>(e.mapInner.size())) << e.strSequence;
        EXPECT_FALSE(peptide.m_bIdentified);
        EXPECT_EQ(peptide.m_iSpectralCount, 0);
        EXPECT_EQ(peptide.m_dCleavagePro, 0.0);
        EXPECT_TRUE(peptide.m_vProteinNames.empty());
    }
    const std::string strExpected = "Construct test set by in silico digestion\nGet 17 digested peptides\n";
    EXPECT_EQ(capture.Console(), strExpected);
    EXPECT_EQ(capture.Log(), strExpected);
}

TEST(InSilicoDigest, EmptyLengthRangeKeepsOnlyProteinsWithoutSites)
{
    CConsoleLogReporter reporter;
    CCapture capture;
    CBasicParameters basicParameters;
    SetPeptideLengthRange(basicParameters, {}, reporter);
    const std::vector<CProtein> vProteins = {MakeProtein("P1", "MAKPGRSTK", false), MakeProtein("P2", "AGGHT", false),
                                             MakeProtein("P3", "", false)};
    std::vector<CPeptide> vDigested;
    InSilicoDigest(basicParameters, vDigested, vProteins, 1, reporter);
    ASSERT_EQ(vDigested.size(), 1u);
    EXPECT_EQ(vDigested[0].m_strSequence, "AGGHT");
    EXPECT_EQ(vDigested[0].m_cPreResidue, ' ');
    EXPECT_EQ(vDigested[0].m_cNextResidue, ' ');
}

namespace {

// Proteins made of a small stock of tryptic pieces, so that many pieces recur in proteins far apart
// (in other blocks of the parallel digestion), with every fifth protein in the training half and a
// leading methionine on some. A fixed generator keeps the fixture the same on every run.
std::vector<CProtein> ProteinsSharingPieces(size_t iProteinNum)
{
    std::vector<std::string> vStock;
    const std::string strLetters = "ACDEFGHILMNPQSTVWY";
    unsigned iState = 12345;
    const auto fnNext = [&](unsigned iRange) {
        iState = iState * 1103515245u + 12345u;
        return (iState >> 16) % iRange;
    };
    for (int i = 0; i < 400; ++i) {
        std::string strPiece;
        const unsigned iLength = 2 + fnNext(9);
        for (unsigned k = 0; k < iLength; ++k) {
            strPiece += strLetters[fnNext(static_cast<unsigned>(strLetters.size()))];
        }
        strPiece += fnNext(2) == 0 ? 'K' : 'R';
        vStock.push_back(strPiece);
    }
    std::vector<CProtein> vProteins;
    for (size_t p = 0; p < iProteinNum; ++p) {
        std::string strSequence = fnNext(3) == 0 ? "M" : "";
        const unsigned iPieces = 3 + fnNext(12);
        for (unsigned k = 0; k < iPieces; ++k) {
            strSequence += vStock[fnNext(static_cast<unsigned>(vStock.size()))];
        }
        vProteins.push_back(MakeProtein("P" + std::to_string(p), strSequence, p % 5 == 0));
    }
    return vProteins;
}

// K and R anywhere but at the last residue.
int InnerSiteNum(const std::string& strPeptide)
{
    return static_cast<int>(
        std::count_if(strPeptide.begin(), strPeptide.end() - 1, [](char c) { return c == 'K' || c == 'R'; }));
}

} // namespace

TEST(InSilicoDigest, ThreadsGiveTheDigestOfOneProteinAfterTheOther)
{
    CConsoleLogReporter reporter;
    CBasicParameters basicParameters;
    basicParameters.m_iMinPeptideLength = 4;
    basicParameters.m_iMaxPeptideLength = 30;
    // Enough proteins and peptides for many blocks of proteins and of peptide records.
    const std::vector<CProtein> vProteins = ProteinsSharingPieces(1500);

    // The digest as its definition reads: each protein of the other half in turn, its pieces in the
    // enzyme's order, a sequence kept at its first appearance with the flanks of its first place there.
    CEnzyme enzyme;
    enzyme.m_iMinLength = basicParameters.m_iMinPeptideLength;
    enzyme.m_iMaxLength = basicParameters.m_iMaxPeptideLength;
    std::set<std::string> setSeen;
    std::vector<std::tuple<std::string, int, char, char>> vExpected;
    size_t iRepeats = 0;
    for (size_t p = 0; p < vProteins.size(); ++p) {
        if (vProteins[p].m_bSelected) {
            continue;
        }
        const std::string& strProtein = vProteins[p].m_strSequence;
        for (const std::string& strPeptide : enzyme.Digest(strProtein)) {
            if (!setSeen.insert(strPeptide).second) {
                ++iRepeats;
                continue;
            }
            const size_t iFirst = strProtein.find(strPeptide);
            const size_t iAfter = iFirst + strPeptide.size();
            vExpected.emplace_back(strPeptide, static_cast<int>(p), iFirst > 0 ? strProtein[iFirst - 1] : ' ',
                                   iAfter < strProtein.size() ? strProtein[iAfter] : ' ');
        }
    }
    ASSERT_GT(iRepeats, 1000u) << "the fixture must share pieces between proteins";
    ASSERT_GT(vExpected.size(), 10000u);

    for (const int iThreadNum : {1, 3}) {
        CCapture capture;
        std::vector<CPeptide> vDigested;
        InSilicoDigest(basicParameters, vDigested, vProteins, iThreadNum, reporter);
        ASSERT_EQ(vDigested.size(), vExpected.size()) << iThreadNum << " threads";
        size_t iDifferent = 0;
        for (size_t i = 0; i < vDigested.size(); ++i) {
            const CPeptide& peptide = vDigested[i];
            const auto& [strSequence, iProtein, cPre, cNext] = vExpected[i];
            const bool bSame = peptide.m_strSequence == strSequence && peptide.m_iProteinIndex == iProtein &&
                               peptide.m_strProteinName == vProteins[static_cast<size_t>(iProtein)].m_strProteinName &&
                               peptide.m_cPreResidue == cPre && peptide.m_cNextResidue == cNext &&
                               peptide.m_iMCSiteNum == InnerSiteNum(strSequence) &&
                               peptide.m_mapInnerSitePro.size() == static_cast<size_t>(InnerSiteNum(strSequence));
            if (!bSame && iDifferent++ < 5) {
                ADD_FAILURE() << iThreadNum << " threads, peptide " << i << ": " << peptide.m_strSequence << " of "
                              << peptide.m_iProteinIndex << ", expected " << strSequence << " of " << iProtein;
            }
        }
        EXPECT_EQ(iDifferent, 0u) << iThreadNum << " threads";
        EXPECT_EQ(capture.Console(), "Construct test set by in silico digestion\nGet " + std::to_string(vExpected.size()) +
                                         " digested peptides\n");
    }
}

namespace {

// A protein of iLength residues drawn from the twenty amino acids by a fixed linear congruential
// generator, so that about one residue in ten is K or R, as in real proteins.
std::string DrawnProtein(size_t iLength, uint32_t iSeed)
{
    static const char kResidues[] = "ACDEFGHIKLMNPQRSTVWY";
    std::string strSequence(iLength, 'A');
    uint32_t iState = iSeed;
    for (char& c : strSequence) {
        iState = iState * 1664525u + 1013904223u;
        c = kResidues[(iState >> 16) % 20];
    }
    strSequence[0] = 'M';
    return strSequence;
}

} // namespace

TEST(InSilicoDigest, ALongProteinTakesItsFlanksFromTheFirstOccurrenceToo)
{
    CConsoleLogReporter reporter;
    // Past a few thousand residues the first occurrences come from an index instead of a plain
    // search. AAAK is cut out after the R at the end, but first occurs at 2, inside MGAAAK (where
    // no cut precedes it): its flanks are G before and W after, as in a short protein.
    const std::string strProtein = "MGAAAKW" + std::string(6000, 'G') + "RAAAKW";
    CCapture capture;
    CBasicParameters basicParameters;
    basicParameters.m_iMinPeptideLength = 4;
    basicParameters.m_iMaxPeptideLength = 10;
    std::vector<CPeptide> vDigested;
    InSilicoDigest(basicParameters, vDigested, {MakeProtein("P1", strProtein)}, 1, reporter);
    // Within 4..10: MGAAAK; AAAKW (the last piece with the end); the methionine's GAAAK; and AAAK
    // after the R. The 6,000 Gs keep every other piece too long.
    std::map<std::string, std::tuple<char, char, int>> mapFound;
    for (const CPeptide& peptide : vDigested) {
        mapFound[peptide.m_strSequence] = {peptide.m_cPreResidue, peptide.m_cNextResidue, peptide.m_iDigestStart};
    }
    const std::map<std::string, std::tuple<char, char, int>> mapExpected = {
        {"MGAAAK", {' ', 'W', 0}}, {"GAAAK", {'M', 'W', 1}}, {"AAAK", {'G', 'W', 2}}, {"AAAKW", {'G', 'G', 2}}};
    EXPECT_EQ(mapFound, mapExpected);
}

TEST(InSilicoDigest, AMillionResidueProteinIsDigestedAsAPlainSearchWouldPlaceIt)
{
    CConsoleLogReporter reporter;
    // A plain search from the start for each of its ~300,000 peptides would take minutes; the walk
    // takes a fraction of a second. Each peptide's recorded place must hold it, and no earlier
    // place may: checked by a plain search for every 500th peptide.
    const std::string strProtein = DrawnProtein(1000000, 7);
    CCapture capture;
    CBasicParameters basicParameters;
    basicParameters.m_iMinPeptideLength = 7;
    basicParameters.m_iMaxPeptideLength = 30;
    std::vector<CPeptide> vDigested;
    InSilicoDigest(basicParameters, vDigested, {MakeProtein("P1", strProtein)}, 2, reporter);
    ASSERT_GT(vDigested.size(), 50000u);
    for (size_t i = 0; i < vDigested.size(); ++i) {
        const CPeptide& peptide = vDigested[i];
        ASSERT_GE(peptide.m_iDigestStart, 0);
        const size_t iStart = static_cast<size_t>(peptide.m_iDigestStart);
        ASSERT_EQ(strProtein.compare(iStart, peptide.m_strSequence.size(), peptide.m_strSequence), 0) << i;
        EXPECT_EQ(peptide.m_cPreResidue, iStart == 0 ? ' ' : strProtein[iStart - 1]);
        if (i % 500 == 0) {
            EXPECT_EQ(strProtein.find(peptide.m_strSequence), iStart) << peptide.m_strSequence;
        }
    }
}
