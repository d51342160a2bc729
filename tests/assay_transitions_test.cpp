// The assay's own conventions: the rules kp and length, decoy and contaminant entries, precursor
// charges from the user's evidence or the m/z window, fragment ions by rule or by library intensity,
// heavy standards, and the spectral library readers. Every m/z below is worked out by hand from the
// Unimod residue masses (L 113.084064, P 97.052764, K 128.094963, R 156.101111), water 18.010565
// and proton 1.007276.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "assay/AssayPanel.h"
#include "import/EngineTable.h"
#include "tests/TestSupport.h"

using namespace testsupport;

namespace {

CResidueMasses BundledMasses()
{
    return CResidueMasses::Load(SourcePath("data/ResidueMasses.tsv"));
}

// "y6,y5,y7": the ions of a list, in order.
std::string IonNames(const std::vector<CTransition>& vTransitions)
{
    std::string strNames;
    for (const CTransition& transition : vTransitions) {
        strNames +=
            (strNames.empty() ? "" : ",") + std::string(1, transition.m_cIonType) + std::to_string(transition.m_iIonLength);
    }
    return strNames;
}

// LLLLLLLLK: residues 8 x 113.084064 + 128.094963 = 1032.767475, M = 1050.778040.
// 2+: (M + 2 x 1.007276) / 2 = 526.396296; 3+: 351.266623; 1+: 1051.785316.
// y(n) = 147.112804 + (n - 1) x 113.084064: y3 373.280932, y4 486.364996, y5 599.449060,
// y6 712.533124, y7 825.617188, y8 938.701252. b(n) = n x 113.084064 + 1.007276: b5 566.427596,
// b6 679.511660, b7 792.595724, b8 905.679788.
constexpr const char* kPlain = "LLLLLLLLK";
// LLLPLLLLK: residues 7 x 113.084064 + 97.052764 + 128.094963 = 1016.736175, M = 1034.746740,
// 2+: 518.380646. y5 599.449060, y6 (PLLLLK) 696.501824, y7 809.585888, y8 922.669952.
constexpr const char* kProline = "LLLPLLLLK";

} // namespace

// Each case breaks exactly the rule named (or none), at the panel's default length range 8-25.
TEST(AssayConventionRules, KPAndLengthOnPeptidesThatBreakExactlyThem)
{
    struct CCase {
        const char* m_pProtein;
        std::size_t m_iStart;
        std::size_t m_iLength;
        const char* m_pExpected;
    };
    const CCase aCases[] = {
        {"AAAKPGGGGGGGRAAA", 4, 9, "kp"},   // K|P before the peptide
        {"GGGGGGGGRPAAK", 0, 9, "kp"},      // its R followed by P
        {"PGGGGGGGRAAA", 0, 9, "-"},        // a P that starts the protein has no bond before it
        {"AAAKGPGGGGGGRAAA", 4, 9, "-"},    // an inner P is no cut
        {"AAAKGGGGGGKAAA", 4, 7, "length"}, // 7 residues
        {"AAAKGGGGGGGKAAA", 4, 8, "-"},     // 8: the shortest kept
        {"AAAK"
         "GGGGGGGGGGGGGGGGGGGGGGGGK"
         "AAA",
         4, 25, "-"},
        {"AAAK"
         "GGGGGGGGGGGGGGGGGGGGGGGGGK"
         "AAA",
         4, 26, "length"},
    };
    const CAssayRuleSettings rules;
    for (const CCase& c : aCases) {
        EXPECT_EQ(RuleNames(BrokenRules(c.m_pProtein, c.m_iStart, c.m_iLength, rules)), c.m_pExpected)
            << c.m_pProtein << " at " << c.m_iStart;
    }
    // The rule can be switched off by name like any other.
    EXPECT_EQ(ParseAllowedRules("kp,length"), RuleBit(EAssayRule::KP) | RuleBit(EAssayRule::Length));
}

TEST(AssayConventionRules, RangesAndOptionValues)
{
    int iMin = 0;
    int iMax = 0;
    ParseWholeRange("--length", "7-30", iMin, iMax);
    EXPECT_EQ(iMin, 7);
    EXPECT_EQ(iMax, 30);
    double dMin = 0.0;
    double dMax = 0.0;
    ParseNumberRange("--precursor-mz", "350.5-1250", dMin, dMax);
    EXPECT_EQ(dMin, 350.5);
    EXPECT_EQ(dMax, 1250.0);
    for (const char* pBad : {"25-8", "8", "8-", "-8-25", "a-b", "8.5-25", "0-25"}) {
        EXPECT_THROW(ParseWholeRange("--length", pBad, iMin, iMax), CAssayError) << pBad;
    }
    for (const char* pBad : {"1200-400", "400-400", "400", "x-1200"}) {
        EXPECT_THROW(ParseNumberRange("--precursor-mz", pBad, dMin, dMax), CAssayError) << pBad;
    }
    EXPECT_EQ(ParseMinIon("y3"), 3);
    EXPECT_EQ(ParseMinIon("4"), 4);
    EXPECT_THROW(ParseMinIon("y0"), CAssayError);
    EXPECT_THROW(ParseMinIon("z3"), CAssayError);
    EXPECT_FALSE(ParseIonTypes("y"));
    EXPECT_TRUE(ParseIonTypes("b,y"));
    EXPECT_THROW(ParseIonTypes("c,z"), CAssayError);
    bool bK = false;
    bool bR = false;
    ParseHeavyResidues("K,R", bK, bR);
    EXPECT_TRUE(bK && bR);
    ParseHeavyResidues("R", bK, bR);
    EXPECT_TRUE(!bK && bR);
    EXPECT_THROW(ParseHeavyResidues("K,S", bK, bR), CAssayError);
    EXPECT_THROW(ParseHeavyResidues(",", bK, bR), CAssayError);
}

TEST(AssayConventionRules, DecoyAndContaminantPrefixes)
{
    struct CCase {
        const char* m_pName;
        EProteinRole m_eRole;
    };
    const std::vector<std::string> vDecoys = {"DECOY_", "rev_", "REV__", "XXX_", "decoy_", "MINE_"};
    const CCase aCases[] = {
        {"DECOY_sp|P1|A", EProteinRole::Decoy},
        {"rev_P1", EProteinRole::Decoy},
        {"REV__P1", EProteinRole::Decoy},
        {"XXX_P1", EProteinRole::Decoy},
        {"decoy_P1", EProteinRole::Decoy},
        {"MINE_P1", EProteinRole::Decoy},
        {"CON__P02769", EProteinRole::Contaminant},
        {"CONTAMINANT_K1C9", EProteinRole::Contaminant},
        {"sp|CONTAMINANT_K1C9|X", EProteinRole::Contaminant},
        {"sp|P1|REV__A", EProteinRole::Target},
        {"tr|CONTAMINANT_Q2KIG3|X", EProteinRole::Contaminant}, // after the UniProt tag
        {"tr|DECOY_Q2KIG3|X", EProteinRole::Decoy},             // likewise
        {"xx|CONTAMINANT_Q2KIG3|X", EProteinRole::Target},      // no UniProt tag
        {"REV_P1", EProteinRole::Target},                       // one underscore is no prefix of REV__
    };
    for (const CCase& c : aCases) {
        EXPECT_EQ(ProteinRole(c.m_pName, vDecoys, kDefaultContaminantPrefixes), c.m_eRole) << c.m_pName;
    }
}

// Charges from evidence when there is some, else 2 then 3, each kept only where its m/z lies in the
// window.
TEST(AssayPrecursors, ChargesFromEvidenceAndFromTheWindow)
{
    const CResidueMasses masses = BundledMasses();
    EXPECT_NEAR(PrecursorMz(kPlain, masses, false, 2), 526.396296, 1e-6);
    EXPECT_NEAR(PrecursorMz(kPlain, masses, false, 3), 351.266623, 1e-6);
    struct CCase {
        std::vector<int> m_vObserved;
        double m_dMin;
        double m_dMax;
        std::vector<int> m_vExpected;
    };
    const CCase aCases[] = {
        {{}, 400, 1200, {2}},        // 3+ at 351.27 lies below the window
        {{}, 300, 1200, {2, 3}},     // 2 before 3
        {{}, 300, 500, {3}},         // 2+ at 526.40 lies above it
        {{}, 600, 1200, {}},         // no charge in the window
        {{3, 2}, 300, 1200, {3, 2}}, // the evidence's order (most spectra first)
        {{3, 2}, 400, 1200, {2}},    // an observed charge outside the window is dropped
        {{1}, 400, 1200, {1}},       // 1+ at 1051.79: observed, so kept
        {{3}, 400, 1200, {}},        // the only observed charge is outside: no fallback to 2
    };
    for (const CCase& c : aCases) {
        CIonSettings settings;
        settings.m_dPrecursorMzMin = c.m_dMin;
        settings.m_dPrecursorMzMax = c.m_dMax;
        EXPECT_EQ(PrecursorCharges(kPlain, masses, false, c.m_vObserved, settings), c.m_vExpected)
            << c.m_dMin << "-" << c.m_dMax;
    }
    CIonSettings settings;
    settings.m_dPrecursorMzMin = 600.0;
    CPeptideAssay assay = DesignPeptideAssay(kPlain, masses, false, {}, settings, nullptr);
    EXPECT_TRUE(assay.m_bNoPrecursor);
    EXPECT_EQ(assay.m_strReason, "no charge 2 or 3 with m/z in 600-1200");
    assay = DesignPeptideAssay(kPlain, masses, false, {3}, CIonSettings(), nullptr);
    EXPECT_EQ(assay.m_strReason, "no observed charge (3) with m/z in 400-1200");
}

// Without a library: y3 to y(n-1) above the precursor m/z and in the product window, the ion
// N-terminal to P first, then the middle of the series (5.5 for y3-y8) before its ends, the longer
// ion on a tie.
TEST(AssayTransitions, RuleOrderForTwoPeptidesByHand)
{
    const CResidueMasses masses = BundledMasses();
    struct CCase {
        const char* m_pPeptide;
        bool m_bBIons;
        double m_dProductMax;
        int m_iMinIon;
        const char* m_pExpected;
    };
    const CCase aCases[] = {
        // y3 373.28 and y4 486.36 lie below the precursor (526.40); y6 and y5 are 0.5 from the middle.
        {kPlain, false, 1500, 3, "y6,y5,y7,y8"},
        // y6 = PLLLLK, the cut before P; y3, y4 below 518.38.
        {kProline, false, 1500, 3, "y6,y5,y7,y8"},
        // y8 938.70 above the product window.
        {kPlain, false, 900, 3, "y6,y5,y7"},
        // b5-b8 above the precursor too: at each distance from the middle y before b.
        {kPlain, true, 1500, 3, "y6,y5,b6,b5,y7,b7,y8,b8"},
        // --min-ion y6: the series is y6-y8, its middle y7.
        {kPlain, false, 1500, 6, "y7,y8,y6"},
    };
    for (const CCase& c : aCases) {
        CIonSettings settings;
        settings.m_bBIons = c.m_bBIons;
        settings.m_dProductMzMax = c.m_dProductMax;
        settings.m_iMinIon = c.m_iMinIon;
        EXPECT_EQ(IonNames(UsableIons(c.m_pPeptide, masses, false, 2, settings, nullptr)), c.m_pExpected) << c.m_pPeptide;
    }
    // y6 is first for the proline peptide because of the P: LLLPLLLLK's middle ions are y5 and y6 too,
    // so check one where the P sits at an end of the series: LPLLLLLLK, y8 = PLLLLLLK.
    EXPECT_EQ(IonNames(UsableIons("LPLLLLLLK", masses, false, 2, CIonSettings(), nullptr)).substr(0, 2), "y8");

    const std::vector<CTransition> vIons = UsableIons(kProline, masses, false, 2, CIonSettings(), nullptr);
    ASSERT_EQ(vIons.size(), 4u);
    EXPECT_NEAR(vIons[0].m_dPrecursorMz, 518.380646, 1e-6);
    EXPECT_NEAR(vIons[0].m_dProductMz, 696.501824, 1e-6);
    EXPECT_NEAR(vIons[1].m_dProductMz, 599.449060, 1e-6);
    EXPECT_NEAR(vIons[2].m_dProductMz, 809.585888, 1e-6);
    EXPECT_NEAR(vIons[3].m_dProductMz, 922.669952, 1e-6);
    CIonSettings bSettings;
    bSettings.m_bBIons = true;
    const std::vector<CTransition> vB = UsableIons(kPlain, masses, false, 2, bSettings, nullptr);
    ASSERT_GE(vB.size(), 3u);
    EXPECT_NEAR(vB[2].m_dProductMz, 679.511660, 1e-6);

    // --transitions cuts the list; --min-transitions leaves a precursor out.
    CIonSettings settings;
    settings.m_iTransitions = 2;
    CPeptideAssay assay = DesignPeptideAssay(kPlain, masses, false, {}, settings, nullptr);
    ASSERT_EQ(assay.m_vPrecursors.size(), 1u);
    EXPECT_EQ(IonNames(assay.m_vPrecursors[0].m_vTransitions), "y6,y5");
    settings.m_iTransitions = 4;
    settings.m_iMinTransitions = 5;
    assay = DesignPeptideAssay(kPlain, masses, false, {}, settings, nullptr);
    EXPECT_TRUE(assay.m_vPrecursors.empty());
    EXPECT_FALSE(assay.m_bNoPrecursor);
    EXPECT_EQ(assay.m_strReason,
              "fewer than 5 usable ions at every charge (y3 up, above the precursor m/z, product m/z in 300-1500)");
}

namespace {

// A hand-made library of LLLLLLLLK 2+ in both formats: y4 (below the precursor), y8, y3 (below),
// y5, y7, b6, y7^2 and a neutral loss, each with its own intensity; and LLLPLLLLK 2+ with y5 and y6.
// WriteDlib below writes the same spectra as a DLIB.
constexpr const char* kTsvLibrary =
    "PrecursorMz\tProductMz\tLibraryIntensity\tPeptideSequence\tModifiedPeptideSequence\tPrecursorCharge\t"
    "ProductCharge\tFragmentType\tFragmentSeriesNumber\tFragmentLossType\tDecoy\n"
    "526.3963\t486.365\t1000\tLLLLLLLLK\tLLLLLLLLK\t2\t1\ty\t4\t\t0\n"
    "526.3963\t938.7013\t900\tLLLLLLLLK\tLLLLLLLLK\t2\t1\ty\t8\t\t0\n"
    "526.3963\t373.2809\t800\tLLLLLLLLK\tLLLLLLLLK\t2\t1\ty\t3\t\t0\n"
    "526.3963\t679.5117\t700\tLLLLLLLLK\tLLLLLLLLK\t2\t1\tb\t6\t\t0\n"
    "526.3963\t413.3122\t650\tLLLLLLLLK\tLLLLLLLLK\t2\t2\ty\t7\t\t0\n"
    "526.3963\t581.4385\t600\tLLLLLLLLK\tLLLLLLLLK\t2\t1\ty\t5\tH2O\t0\n"
    "526.3963\t599.4491\t500\tLLLLLLLLK\tLLLLLLLLK\t2\t1\ty\t5\t\t0\n"
    "526.3963\t825.6172\t300\tLLLLLLLLK\tLLLLLLLLK\t2\t1\ty\t7\t\t0\n"
    "526.3963\t825.6172\t9999\tLLLLLLLLK\tLLLLLLLLK\t2\t1\ty\t7\t\t1\n"
    "518.3806\t599.4491\t40\tLLLPLLLLK\tLLLPLLLLK\t2\t1\ty\t5\t\t0\n"
    "518.3806\t696.5018\t20\tLLLPLLLLK\tLLLPLLLLK\t2\t1\ty\t6\t\t0\n";
constexpr const char* kMspLibrary = "Name: LLLLLLLLK/2\n"
                                    "MW: 1050.778\n"
                                    "Comment: Parent=526.396 Mods=0 Inst=it\n"
                                    "Num peaks: 9\n"
                                    "373.3\t800\t\"y3/0.02 2/2 0.1\"\n"
                                    "413.3\t650\t\"y7^2/0.01\"\n"
                                    "486.4\t1000\t\"y4/0.03,b9-18^2/0.3\"\n"
                                    "581.4\t600\t\"y5-18/0.02\"\n"
                                    "599.4\t500\t\"y5/0.05\"\n"
                                    "610.0\t2000\t\"?\"\n"
                                    "679.5\t700\t\"b6/0.01\"\n"
                                    "825.6\t300\t\"y7i/0.9,y7/0.02\"\n"
                                    "938.7\t900\t\"y8/-0.01\"\n"
                                    "\n"
                                    "Name: LLLPLLLLK/2\n"
                                    "Comment: Mods=0\n"
                                    "Num peaks: 2\n"
                                    "599.4\t40\ty5/0.1\n"
                                    "696.5\t20\ty6/0.1\n";

// The zlib-packed big-endian array a DLIB stores: doubles (iWidth 8) or floats (4).
std::vector<unsigned char> PackedArray(const std::vector<double>& vValues, int iWidth)
{
    std::vector<unsigned char> vRaw;
    for (const double d : vValues) {
        const std::uint64_t iBits =
            iWidth == 8 ? std::bit_cast<std::uint64_t>(d) : std::bit_cast<std::uint32_t>(static_cast<float>(d));
        for (int k = iWidth - 1; k >= 0; --k) {
            vRaw.push_back(static_cast<unsigned char>(iBits >> (8 * k)));
        }
    }
    uLongf iPacked = compressBound(static_cast<uLong>(vRaw.size()));
    std::vector<unsigned char> vPacked(iPacked);
    EXPECT_EQ(compress(vPacked.data(), &iPacked, vRaw.data(), static_cast<uLong>(vRaw.size())), Z_OK);
    vPacked.resize(iPacked);
    return vPacked;
}

// The same two spectra as a DLIB: peaks without annotations, sorted by m/z (y3 373.280932, y7^2
// 413.312232, y4, an unknown peak at 610.0, b6, y7, y8); LLLLLLLLK's C-free sequence needs no tag.
void WriteDlib(const std::string& strPath)
{
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open(strPath.c_str(), &pDb), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(pDb,
                           "CREATE TABLE entries (PrecursorMz double not null, PrecursorCharge int not null, "
                           "PeptideModSeq string not null, PeptideSeq string not null, MassEncodedLength int not null, "
                           "MassArray blob not null, IntensityEncodedLength int not null, IntensityArray blob not null)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto Insert = [&](const char* pSequence, const std::vector<double>& vMz, const std::vector<double>& vIntensity) {
        sqlite3_stmt* pStatement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(pDb, "INSERT INTO entries VALUES (0, 2, ?, ?, ?, ?, ?, ?)", -1, &pStatement, nullptr),
                  SQLITE_OK);
        const std::vector<unsigned char> vMzPacked = PackedArray(vMz, 8);
        const std::vector<unsigned char> vIntensityPacked = PackedArray(vIntensity, 4);
        sqlite3_bind_text(pStatement, 1, pSequence, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(pStatement, 2, pSequence, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(pStatement, 3, static_cast<int>(vMz.size() * 8));
        sqlite3_bind_blob(pStatement, 4, vMzPacked.data(), static_cast<int>(vMzPacked.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(pStatement, 5, static_cast<int>(vIntensity.size() * 4));
        sqlite3_bind_blob(pStatement, 6, vIntensityPacked.data(), static_cast<int>(vIntensityPacked.size()),
                          SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(pStatement), SQLITE_DONE);
        sqlite3_finalize(pStatement);
    };
    Insert("LLLLLLLLK", {373.280932, 413.312232, 486.364996, 599.449060, 610.0, 679.511660, 825.617188, 938.701252},
           {800, 650, 1000, 500, 2000, 700, 300, 900});
    Insert("LLLPLLLLK", {599.449060, 696.501824}, {40, 20});
    // A modification the panel never writes: skipped.
    Insert("LLLLLLLM[+15.994915]K", {599.449060}, {1});
    sqlite3_close(pDb);
}

} // namespace

// The library's ions that pass the limits, most intense first: y8 (900), y5 (500), y7 (300). y4 and
// y3 lie below the precursor, b6 is no y ion, y7^2 is doubly charged, the H2O loss and the decoy row
// do not count. The same from all three formats.
TEST(AssayTransitions, LibraryOrderFromEveryFormat)
{
    const CResidueMasses masses = BundledMasses();
    CSpectralLibrary tsv;
    std::istringstream issTsv(kTsvLibrary);
    tsv.ReadTsv(issTsv, "lib.tsv");
    CSpectralLibrary msp;
    std::istringstream issMsp(kMspLibrary);
    msp.ReadMsp(issMsp, "lib.msp");
    CTempDir dir;
    WriteDlib(dir.File("lib.dlib"));
    CSpectralLibrary dlib = CSpectralLibrary::Load(dir.File("lib.dlib"), masses);
    for (const CSpectralLibrary* pLibrary : {&tsv, &msp, &dlib}) {
        EXPECT_EQ(pLibrary->PrecursorNum(), 2u);
        ASSERT_NE(pLibrary->Find("LLLLLLLLK", 2), nullptr);
        EXPECT_EQ(pLibrary->Find("LLLLLLLLK", 3), nullptr);
        CIonSettings settings;
        CPeptideAssay assay = DesignPeptideAssay(kPlain, masses, false, {}, settings, pLibrary);
        ASSERT_EQ(assay.m_vPrecursors.size(), 1u);
        const CPrecursor& precursor = assay.m_vPrecursors[0];
        EXPECT_TRUE(precursor.m_bFromLibrary);
        EXPECT_EQ(IonNames(precursor.m_vTransitions), "y8,y5,y7");
        ASSERT_EQ(precursor.m_vTransitions.size(), 3u);
        EXPECT_EQ(precursor.m_vTransitions[0].m_dLibraryIntensity, 900.0);
        EXPECT_EQ(precursor.m_vTransitions[1].m_dLibraryIntensity, 500.0);
        EXPECT_EQ(precursor.m_vTransitions[2].m_dLibraryIntensity, 300.0);
        // The list's m/z are its own masses', not the library's rounded ones.
        EXPECT_NEAR(precursor.m_vTransitions[0].m_dProductMz, 938.701252, 1e-6);
        // With b ions b6 (700) comes second.
        settings.m_bBIons = true;
        assay = DesignPeptideAssay(kPlain, masses, false, {}, settings, pLibrary);
        ASSERT_EQ(assay.m_vPrecursors.size(), 1u);
        EXPECT_EQ(IonNames(assay.m_vPrecursors[0].m_vTransitions), "y8,b6,y5,y7");
        // The proline peptide's library holds two usable ions: below --min-transitions 3, so the
        // precursor is left out although the rule would find four.
        assay = DesignPeptideAssay(kProline, masses, false, {}, CIonSettings(), pLibrary);
        EXPECT_TRUE(assay.m_vPrecursors.empty());
        CIonSettings two;
        two.m_iMinTransitions = 2;
        assay = DesignPeptideAssay(kProline, masses, false, {}, two, pLibrary);
        ASSERT_EQ(assay.m_vPrecursors.size(), 1u);
        EXPECT_EQ(IonNames(assay.m_vPrecursors[0].m_vTransitions), "y5,y6");
    }
}

TEST(AssayLibrary, NotationsMeetInOneCanonicalForm)
{
    struct CCase {
        const char* m_pModified;
        const char* m_pCanonical;
    };
    const CCase aCases[] = {
        {"AC(UniMod:4)DK", "AC[CAM]DK"},
        {"AC[+57.021464]DK", "AC[CAM]DK"},
        {"AC[+57.0215]DK", "AC[CAM]DK"},
        {"AC[160]DK", "AC[CAM]DK"},
        {"_AC[Carbamidomethyl (C)]DK_", "AC[CAM]DK"},
        {"AC(Carbamidomethyl)DK", "AC[CAM]DK"},
        {"AM(UniMod:35)DK", "AM[UniMod:35]DK"},
        {"AC[+58.0]DK", "AC[+58.0]DK"},
        {"ACDK", "ACDK"},
    };
    for (const CCase& c : aCases) {
        std::string strCanonical;
        ASSERT_TRUE(CanonicalPeptide(c.m_pModified, strCanonical)) << c.m_pModified;
        EXPECT_EQ(strCanonical, c.m_pCanonical) << c.m_pModified;
    }
    EXPECT_EQ(CanonicalPeptide("ACDCK", true), "AC[CAM]DC[CAM]K");
    EXPECT_EQ(CanonicalPeptide("ACDCK", false), "ACDCK");
    std::string strCanonical;
    EXPECT_FALSE(CanonicalPeptide("AC(UniMod:4DK", strCanonical));
    EXPECT_FALSE(CanonicalPeptide("", strCanonical));

    // Errors name the file and line.
    std::istringstream issNoColumn("PrecursorMz\tProductMz\tPeptideSequence\n");
    CSpectralLibrary library;
    try {
        library.ReadTsv(issNoColumn, "short.tsv");
        ADD_FAILURE() << "no error";
    } catch (const CAssayError& error) {
        EXPECT_NE(std::string(error.what()).find("short.tsv line 1: the assay library has no column \"PrecursorCharge\""),
                  std::string::npos)
            << error.what();
    }
    std::istringstream issBadPeak("Name: PEPTIDEK/2\nNum peaks: 2\n100.0\n");
    try {
        library.ReadMsp(issBadPeak, "bad.msp");
        ADD_FAILURE() << "no error";
    } catch (const CAssayError& error) {
        EXPECT_NE(std::string(error.what()).find("bad.msp line 3: a peak needs an m/z and an intensity"), std::string::npos)
            << error.what();
    }
}

// Heavy standards: Lys +8.014199, Arg +10.008269 on the C-terminal residue, so on the precursor and
// every y ion.
TEST(AssayTransitions, HeavyStandardsByHand)
{
    const CResidueMasses masses = BundledMasses();
    CIonSettings settings;
    settings.m_bHeavyK = true;
    settings.m_bHeavyR = true;
    settings.m_bBIons = true;
    const CPeptideAssay assay = DesignPeptideAssay(kPlain, masses, false, {}, settings, nullptr);
    ASSERT_EQ(assay.m_vPrecursors.size(), 2u);
    const CPrecursor& light = assay.m_vPrecursors[0];
    const CPrecursor& heavy = assay.m_vPrecursors[1];
    EXPECT_FALSE(light.m_bHeavy);
    EXPECT_TRUE(heavy.m_bHeavy);
    // (1050.778040 + 8.014199 + 2 x 1.007276) / 2 = 530.403396.
    EXPECT_NEAR(heavy.m_dMz, 530.403396, 1e-6);
    ASSERT_EQ(IonNames(heavy.m_vTransitions), IonNames(light.m_vTransitions));
    ASSERT_EQ(IonNames(heavy.m_vTransitions), "y6,y5,b6,b5");
    EXPECT_NEAR(heavy.m_vTransitions[0].m_dProductMz, 712.533124 + 8.014199, 1e-6); // y6 holds the K
    EXPECT_NEAR(heavy.m_vTransitions[2].m_dProductMz, 679.511660, 1e-6);            // b6 does not
    EXPECT_NEAR(heavy.m_vTransitions[0].m_dPrecursorMz, 530.403396, 1e-6);

    // LLLLLLLLR: residues 8 x 113.084064 + 156.101111 = 1060.773623, M = 1078.784188; heavy 2+:
    // (1078.784188 + 10.008269 + 2.014552) / 2 = 545.403505. Only R labelled: a K peptide has no twin.
    CIonSettings onlyR;
    onlyR.m_bHeavyR = true;
    const CPeptideAssay r = DesignPeptideAssay("LLLLLLLLR", masses, false, {}, onlyR, nullptr);
    ASSERT_EQ(r.m_vPrecursors.size(), 2u);
    EXPECT_NEAR(r.m_vPrecursors[1].m_dMz, 545.403505, 1e-6);
    EXPECT_EQ(DesignPeptideAssay(kPlain, masses, false, {}, onlyR, nullptr).m_vPrecursors.size(), 1u);

    // LLLKLLLLK (a missed cleavage allowed): only the C-terminal K carries the label, once. Residues
    // 7 x 113.084064 + 2 x 128.094963 = 1047.778374, M = 1065.788939; light 2+ 533.901746, heavy
    // 537.908846; y5 LLLLK 599.449060 light, 607.463259 heavy.
    CIonSettings onlyK;
    onlyK.m_bHeavyK = true;
    const CPeptideAssay missed = DesignPeptideAssay("LLLKLLLLK", masses, false, {}, onlyK, nullptr);
    ASSERT_EQ(missed.m_vPrecursors.size(), 2u);
    EXPECT_NEAR(missed.m_vPrecursors[0].m_dMz, 533.901746, 1e-6);
    EXPECT_NEAR(missed.m_vPrecursors[1].m_dMz, 537.908846, 1e-6);
    ASSERT_EQ(IonNames(missed.m_vPrecursors[1].m_vTransitions), "y6,y5,y7,y8");
    EXPECT_NEAR(missed.m_vPrecursors[1].m_vTransitions[1].m_dProductMz, 607.463259, 1e-6);
}

// Evidence: charges most spectra first; carbamidomethyl detected when nearly every cysteine carries it.
TEST(AssayEvidence, ChargesAndCarbamidomethylFromIdentifications)
{
    CObservedPeptides observed;
    observed.AddIdentification("PEPTIDEK", "", 2, 1);
    observed.AddIdentification("PEPTIDEK", "", 3, 1);
    observed.AddIdentification("PEPTIDEK", "", 3, 1);
    observed.AddIdentification("PEPTLDEK", "", 4, 1); // I = L
    EXPECT_EQ(observed.Charges("PEPTIDEK"), (std::vector<int>{3, 2, 4}));
    EXPECT_EQ(observed.Spectra("PEPTIDEK"), 4);
    EXPECT_TRUE(observed.Charges("AAAK").empty());
    // A peptide table's "Charges": every charge kept, the spectra counted once.
    CObservedPeptides table;
    table.AddTable("Sequence\tCharges\tMS/MS Count\nGGGGLLLLK\t2;3\t5\nAAAAK\t\t2\n", "peptides.txt");
    EXPECT_EQ(table.Charges("GGGGLLLLK"), (std::vector<int>{2, 3}));
    EXPECT_EQ(table.Spectra("GGGGLLLLK"), 5);
    EXPECT_TRUE(table.Charges("AAAAK").empty());

    struct CCase {
        int m_iWith;
        int m_iWithout;
        bool m_bDetected;
    };
    // 10 cysteines at least, 95 % of them carbamidomethylated.
    const CCase aCases[] = {{19, 1, true}, {18, 2, false}, {9, 0, false}, {10, 0, true}, {0, 20, false}};
    for (const CCase& c : aCases) {
        CObservedPeptides evidence;
        for (int i = 0; i < c.m_iWith; ++i) {
            evidence.AddIdentification("ACDK", "AC[+57.0215]DK", 2, 1);
        }
        for (int i = 0; i < c.m_iWithout; ++i) {
            evidence.AddIdentification("ACDK", "ACDK", 2, 1);
        }
        EXPECT_EQ(evidence.CarbamidomethylDetected(), c.m_bDetected) << c.m_iWith << " of " << c.m_iWith + c.m_iWithout;
        EXPECT_EQ(evidence.CysteineNum(), c.m_iWith + c.m_iWithout);
    }
}

// The engine readers hand on the charge and the modified sequence; FragPipe writes fixed
// modifications only in "Assigned Modifications".
TEST(AssayEvidence, EngineRowsCarryChargeAndModifications)
{
    const std::string strFragPipe =
        "Spectrum\tSpectrum File\tPeptide\tModified Peptide\tCharge\tAssigned Modifications\tIs Unique\tProtein\t"
        "Mapped Proteins\n"
        "A1.00002.00002.3\tA1.pep.xml\tYTPCSYRGMEER\tYTPCSYRGM[147]EER\t3\t4C(57.0214), 9M(15.9949)\ttrue\tP1\t\n"
        "A1.00003.00003.2\tA1.pep.xml\tLQNTALCR\tLQNTALCR\t2\t7C(57.0214)\ttrue\tP1\t\n";
    std::istringstream iss(strFragPipe);
    CImportTally tally;
    std::vector<CPsmRow> vRows;
    MakeEngineReader(EEngine::FragPipe, CImportOptions())->Read(iss, "psm.tsv", tally, [&](CPsmRow& row) {
        vRows.push_back(row);
    });
    ASSERT_EQ(vRows.size(), 2u);
    EXPECT_EQ(vRows[0].m_iCharge, 3);
    EXPECT_EQ(vRows[0].m_strModifiedSequence, "YTPC[+57.0214]SYRGM[+15.9949]EER");
    EXPECT_EQ(vRows[1].m_iCharge, 2);
    EXPECT_EQ(vRows[1].m_strModifiedSequence, "LQNTALC[+57.0214]R");

    // mzTab: "modifications" as position-accession pairs; "null" is none, an empty field unknown.
    const std::string strMzTab = "MTD\tmzTab-version\t1.0.0\n"
                                 "PSH\tsequence\tPSM_ID\taccession\tunique\tmodifications\tcharge\tspectra_ref\n"
                                 "PSM\tTSACCPSCR\t1\tP1\t1\t\"4-UNIMOD:4,5-UNIMOD:4,8-UNIMOD:4\"\t2\tms_run[1]:index=5\n"
                                 "PSM\tPEPCK\t2\tP1\t1\tnull\t3\tms_run[1]:index=6\n"
                                 "PSM\tPEPCK\t3\tP1\t1\t\t3\tms_run[1]:index=7\n";
    std::istringstream issMzTab(strMzTab);
    vRows.clear();
    MakeEngineReader(EEngine::MzTab, CImportOptions())->Read(issMzTab, "x.mzTab", tally, [&](CPsmRow& row) {
        vRows.push_back(row);
    });
    ASSERT_EQ(vRows.size(), 3u);
    EXPECT_EQ(vRows[0].m_strModifiedSequence, "TSAC(UNIMOD:4)C(UNIMOD:4)PSC(UNIMOD:4)R");
    EXPECT_EQ(vRows[0].m_iCharge, 2);
    EXPECT_EQ(vRows[1].m_strModifiedSequence, "PEPCK");
    EXPECT_EQ(vRows[2].m_strModifiedSequence, "");
    // Only the rows that say how their cysteines were modified count: 3 of 4 carry carbamidomethyl.
    CObservedPeptides observed;
    for (const CPsmRow& row : vRows) {
        observed.AddIdentification(row.m_strSequence, row.m_strModifiedSequence, row.m_iCharge, 1);
    }
    EXPECT_EQ(observed.CysteineNum(), 4);
    EXPECT_EQ(observed.CarbamidomethylNum(), 3);
    EXPECT_EQ(observed.Charges("PEPCK"), (std::vector<int>{3}));
}
