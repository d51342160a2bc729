#include <gtest/gtest.h>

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

TEST(SetPeptideLengthRange, ShortestAndLongestIdentifiedPeptide)
{
    CCapture capture;
    CBasicParameters basicParameters;
    std::vector<CPeptide> vPeptides(3);
    vPeptides[0].m_strSequence = "PEPTIDE";
    vPeptides[1].m_strSequence = "PEPTIDEPEPTI";
    vPeptides[2].m_strSequence = "PEPTIDEPE";
    SetPeptideLengthRange(basicParameters, vPeptides);
    EXPECT_EQ(basicParameters.m_iMinPeptideLength, 7);
    EXPECT_EQ(basicParameters.m_iMaxPeptideLength, 12);
    SetPeptideLengthRange(basicParameters, {});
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
    CCapture capture;
    CBasicParameters basicParameters;
    basicParameters.m_iMinPeptideLength = 1;
    basicParameters.m_iMaxPeptideLength = 1000;
    const std::vector<CProtein> vProteins = {
        MakeProtein("P0", "MKRK", true), // training half: not digested
        MakeProtein("P1", "MAKPGRSTK", false),
        MakeProtein("P2", "PGRAAK", false),  // PGR belongs to P1
        MakeProtein("P3", "WGKRGK", false),  // GK is cut at 4 but first occurs at 1
    };
    std::vector<CPeptide> vDigested(2);
    InSilicoDigest(basicParameters, vDigested, vProteins);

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
    CCapture capture;
    CBasicParameters basicParameters;
    SetPeptideLengthRange(basicParameters, {});
    const std::vector<CProtein> vProteins = {MakeProtein("P1", "MAKPGRSTK", false), MakeProtein("P2", "AGGHT", false),
                                             MakeProtein("P3", "", false)};
    std::vector<CPeptide> vDigested;
    InSilicoDigest(basicParameters, vDigested, vProteins);
    ASSERT_EQ(vDigested.size(), 1u);
    EXPECT_EQ(vDigested[0].m_strSequence, "AGGHT");
    EXPECT_EQ(vDigested[0].m_cPreResidue, ' ');
    EXPECT_EQ(vDigested[0].m_cNextResidue, ' ');
}
