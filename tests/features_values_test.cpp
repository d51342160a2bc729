// Feature values checked against hand-computed results and published reference values: the peptide
// features, the window features, the smoothing and profile operations and the profile scores, each
// through its own operation and at its place in the 587-value vector.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "common/RunReporter.h"
#include "common/Number.h"
#include "tests/reference/ReferenceFeatures.h"
#include "tests/TestSupport.h"

using namespace testsupport;

namespace {

using C = CReferenceFeatureCalculator;

const CReferenceFeatureCalculator& Calculator()
{
    static CConsoleLogReporter s_reporter;
    static const std::unique_ptr<CReferenceFeatureCalculator> s_pCalculator =
        std::make_unique<CReferenceFeatureCalculator>(SourcePath("data/aaindex.ini"), s_reporter);
    return *s_pCalculator;
}

// d with a fixed number of decimals, as a reference value quoted that way is written.
std::string Fixed(double d, int iDecimals)
{
    char acText[64];
    std::snprintf(acText, sizeof(acText), "%.*f", iDecimals, d);
    return acText;
}

void ExpectSeries(const std::vector<double>& vActual, const std::vector<double>& vExpected)
{
    ASSERT_EQ(vActual.size(), vExpected.size());
    for (size_t i = 0; i < vExpected.size(); ++i) {
        EXPECT_DOUBLE_EQ(vActual[i], vExpected[i]) << "position " << i;
    }
}

} // namespace

TEST(PeptideFeatures, PeptideReferenceValues)
{
    const CReferenceFeatureCalculator& calculator = Calculator();
    const std::string strPeptide = "PEPTIDE";
    const std::vector<double> v = calculator.CalculatePeptideFeatures(strPeptide, strPeptide);
    ASSERT_EQ(v.size(), 587u);
    EXPECT_EQ(v[0], 7.0);
    EXPECT_EQ(v[1], 0.0);
    EXPECT_EQ(Fixed(v[2], 4), "799.8325");
    EXPECT_EQ(Fixed(calculator.CalculatePeptideMass(strPeptide), 4), "799.8325");
    // Composition in the order A C D E F G H I K L M N P Q R S T V W Y: P and E 2/7, T, I and D 1/7.
    const std::string strOrder = "ACDEFGHIKLMNPQRSTVWY";
    for (int a = 0; a < 20; ++a) {
        const char c = strOrder[a];
        const double dExpected = (c == 'P' || c == 'E') ? 2.0 / 7 : (c == 'T' || c == 'I' || c == 'D') ? 1.0 / 7 : 0.0;
        EXPECT_DOUBLE_EQ(v[C::kPosComposition + a], dExpected) << c;
    }
    EXPECT_EQ(Fixed(v[577], 2), "2235.93");
    EXPECT_EQ(Fixed(v[C::kPosNetCharge], 5), "-2.99774");
    EXPECT_EQ(Fixed(calculator.CalculateNetCharge(strPeptide, 7.0), 5), "-2.99774");
    // Mean residue mass: the mass over the length.
    EXPECT_DOUBLE_EQ(v[576], v[2] / 7);
}

TEST(PeptideFeatures, MissedCleavageSitesIgnoreTheLastResidueOnly)
{
    const struct {
        const char* pPeptide;
        int iSites;
    } aCases[] = {{"K", 0}, {"R", 0}, {"KR", 1}, {"KPR", 1}, {"RKRK", 3}, {"PEPTIDEK", 0}, {"kr", 0}, {"AKXR", 1}};
    for (const auto& c : aCases) {
        EXPECT_EQ(Calculator().CountMissedCleavageSites(c.pPeptide), c.iSites) << c.pPeptide;
        EXPECT_EQ(Calculator().CalculatePeptideFeatures(c.pPeptide, c.pPeptide)[1], c.iSites) << c.pPeptide;
    }
}

TEST(PeptideFeatures, ResidueGroupsAndFractions)
{
    // Counts by hand. Groups: nonpolar FALMIWPV, polar DERKHCGQNSYT, polar uncharged CGQNSYT,
    // charged DERKH, basic RKH, uncharged = not DEHKR; fractions MILKRFYW and CPTDNAGS.
    struct Case {
        const char* pPeptide;
        double adCounts[6];
        double dMILKRFYW;
        double dCPTDNAGS;
    };
    const Case aCases[] = {
        {"ACDEFGHIKLMNPQRSTVWY", {8, 12, 7, 5, 3, 15}, 8.0 / 20, 8.0 / 20},
        {"PEPTIDE", {3, 4, 1, 3, 0, 4}, 1.0 / 7, 4.0 / 7},
        {"KKRH", {0, 4, 0, 4, 4, 0}, 3.0 / 4, 0.0},
        // X, B, Z, U, lower case and modification marks count only as uncharged and in the length.
        {"AXBZUk(ox)", {1, 0, 0, 0, 0, 10}, 0.0, 1.0 / 10},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pPeptide);
        const std::string strPeptide = c.pPeptide;
        const std::vector<double> v = Calculator().CalculatePeptideFeatures(strPeptide, strPeptide);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(v[568 + i], c.adCounts[i]) << "count " << i;
        }
        EXPECT_EQ(Calculator().CountNonpolarResidues(strPeptide), c.adCounts[0]);
        EXPECT_EQ(Calculator().CountPolarResidues(strPeptide), c.adCounts[1]);
        EXPECT_EQ(Calculator().CountPolarUnchargedResidues(strPeptide), c.adCounts[2]);
        EXPECT_EQ(Calculator().CountChargedResidues(strPeptide), c.adCounts[3]);
        EXPECT_EQ(Calculator().CountBasicResidues(strPeptide), c.adCounts[4]);
        EXPECT_EQ(Calculator().CountUnchargedResidues(strPeptide), c.adCounts[5]);
        EXPECT_DOUBLE_EQ(v[574], c.dMILKRFYW);
        EXPECT_DOUBLE_EQ(v[575], c.dCPTDNAGS);
    }
}

TEST(PeptideFeatures, NonStandardCharacterCountsInTheLengthOnly)
{
    const CReferenceFeatureCalculator& calculator = Calculator();
    const std::vector<double> vPlain = calculator.CalculatePeptideFeatures("PEPTIDE", "PEPTIDE");
    const std::vector<double> vWithX = calculator.CalculatePeptideFeatures("PEPXTIDE", "PEPTIDE");
    EXPECT_EQ(vWithX[0], 8.0);
    EXPECT_EQ(vWithX[2], vPlain[2]);                            // X has no mass
    EXPECT_DOUBLE_EQ(vWithX[C::kPosComposition + 12], 2.0 / 8); // P
    EXPECT_EQ(vWithX[C::kPosNetCharge], vPlain[C::kPosNetCharge]);
    EXPECT_EQ(vWithX[573], vPlain[573] + 1); // uncharged count
    EXPECT_DOUBLE_EQ(vWithX[575], 4.0 / 8);
    EXPECT_DOUBLE_EQ(vWithX[576], vPlain[2] / 8);
    // The index means see the same residues.
    for (int r = 0; r < C::kAAIndexNum; ++r) {
        ASSERT_EQ(vWithX[C::kPosAAIndexMeans + r], vPlain[C::kPosAAIndexMeans + r]) << r;
    }
    // Composition without X sums to 7/8, so the entropy changes.
    EXPECT_NE(vWithX[577], vPlain[577]);
}

TEST(PeptideFeatures, CompositionEntropy)
{
    const CReferenceFeatureCalculator& calculator = Calculator();
    EXPECT_EQ(calculator.CalculatePeptideFeatures("KKKK", "KKKK")[577], 0.0);
    EXPECT_EQ(calculator.CalculatePeptideFeatures("K", "K")[577], 0.0);
    // Two residues in equal numbers: one bit; all twenty once: log2(20) bits.
    EXPECT_DOUBLE_EQ(calculator.CalculatePeptideFeatures("KRKR", "KRKR")[577], 1000.0);
    EXPECT_EQ(Fixed(calculator.CalculatePeptideFeatures("ACDEFGHIKLMNPQRSTVWY", "A")[577], 2), "4321.93");
    EXPECT_TRUE(std::isnan(calculator.CalculateCompositionEntropy({0.5, std::nan("")})));
    EXPECT_EQ(calculator.CalculateCompositionEntropy({0.0, 1.0}), 0.0);
}

TEST(ContextFeatures, ReferenceSequences)
{
    // Window flexibility, hydrophobic moments at 100, 160, 120 degrees, profile probability and the
    // four linear profile scores, to six significant digits.
    struct Case {
        const char* pSequence;
        const char* apExpected[9];
    };
    const Case aCases[] = {
        {"ACDEFGHIKLMNPQRSTVWY",
         {"5.20947", "0.140977", "0.150624", "0.243814", "0.40463", "0.260287", "0.0918422", "-0.0818285", "0.0905239"}},
        {"GLK", {"5.35804", "0.47379", "0.492518", "0.493367", "0.678773", "0.317876", "0.417394", "1.11848", "1.05753"}},
    };
    const CReferenceFeatureCalculator& calculator = Calculator();
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pSequence);
        const std::string s = c.pSequence;
        const std::vector<double> vLinear = calculator.CalculateLinearProfileScores(s);
        ASSERT_EQ(vLinear.size(), 4u);
        const double adByOperation[9] = {calculator.CalculateFlexibility(s),
                                         calculator.CalculateHydrophobicMoment(s, 11, 100),
                                         calculator.CalculateHydrophobicMoment(s, 11, 160),
                                         calculator.CalculateHydrophobicMoment(s, 11, 120),
                                         calculator.CalculateProfileProbability(s),
                                         vLinear[0],
                                         vLinear[1],
                                         vLinear[2],
                                         vLinear[3]};
        // The peptide argument does not enter these nine features.
        const std::vector<double> v = calculator.CalculatePeptideFeatures("KR", s);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(FormatDouble(adByOperation[i]), c.apExpected[i]) << "feature " << 579 + i;
            EXPECT_EQ(FormatDouble(v[578 + i]), c.apExpected[i]) << "feature " << 579 + i;
        }
    }
}

TEST(ContextFeatures, WindowFlexibility)
{
    const CReferenceFeatureCalculator& calculator = Calculator();
    // A run of one residue gives 5.25 times its scale value at every position, clipped ends included,
    // for runs longer and shorter than the nine-residue window.
    for (const char* pRun : {"AAAAAAAAAA", "AAAAA", "AA", "A"}) {
        EXPECT_EQ(FormatDouble(calculator.CalculateFlexibility(pRun)), "5.166") << pRun;
    }
    // X, B and Z have scale values (0.9906, and those of D and E); U and lower case count 0.
    EXPECT_DOUBLE_EQ(calculator.CalculateFlexibility("XXXX"), 5.25 * 0.9906);
    EXPECT_DOUBLE_EQ(calculator.CalculateFlexibility("BBB"), calculator.CalculateFlexibility("DDD"));
    EXPECT_DOUBLE_EQ(calculator.CalculateFlexibility("ZZZ"), calculator.CalculateFlexibility("EEE"));
    EXPECT_EQ(calculator.CalculateFlexibility("UUUU"), 0.0);
    EXPECT_EQ(calculator.CalculateFlexibility("aaaa"), 0.0);
    // Two residues: each position sees both, with weights 1 (itself) and 0.8125 (the neighbour),
    // scaled to 5.25.
    const double dAK = (1.0 * 0.984 + 0.8125 * 1.102) * (5.25 / 1.8125);
    const double dKA = (0.8125 * 0.984 + 1.0 * 1.102) * (5.25 / 1.8125);
    EXPECT_DOUBLE_EQ(calculator.CalculateFlexibility("AK"), (dAK + dKA) / 2);
}

TEST(ContextFeatures, HydrophobicMoment)
{
    const CReferenceFeatureCalculator& calculator = Calculator();
    for (double dAngle : {100.0, 160.0, 120.0, 180.0}) {
        // One residue: the moment is the absolute scale value.
        EXPECT_DOUBLE_EQ(calculator.CalculateHydrophobicMoment("A", 11, dAngle), 0.25);
        EXPECT_DOUBLE_EQ(calculator.CalculateHydrophobicMoment("K", 11, dAngle), 1.1);
        EXPECT_EQ(calculator.CalculateHydrophobicMoment("X", 11, dAngle), 0.0);
    }
    // At 180 degrees the terms of four equal residues cancel pairwise.
    EXPECT_NEAR(calculator.CalculateHydrophobicMoment("LLLL", 11, 180), 0.0, 1e-15);
    // Two residues, 90 degrees apart: every window covers both, so each position has
    // sqrt(0.25^2 + 1.1^2) / 2.
    EXPECT_DOUBLE_EQ(calculator.CalculateHydrophobicMoment("AK", 11, 90), std::sqrt(0.25 * 0.25 + 1.1 * 1.1) / 2);
    // A window smaller than the stretch it covers divides by the window value.
    EXPECT_DOUBLE_EQ(calculator.CalculateHydrophobicMoment("AA", 0.5, 100), 0.25 / 0.5);
}

TEST(Smoothing, FilterAndSymmetricSmoothing)
{
    ExpectSeries(FilterSeries({0.5, 1, 1}, {1, 2, 3, 4}), {0.5, 2, 4.5, 7});
    ExpectSeries(FilterSeries({0.5, 1, 1, 1, 1}, {1, 2}), {0.5, 2});
    ExpectSeries(SmoothSymmetric({1, 0, 0, 0, 0, 0}, 3), {1.0 / 3, 1.0 / 4, 1.0 / 5, 0, 0, 0});
    ExpectSeries(SmoothSymmetric({0, 0, 6, 0}, 2), {0, 2, 2, 3});
    // A constant stays constant for any length and filter length.
    for (int n : {1, 2, 5, 40, 60}) {
        for (int iL : {1, 3, 21}) {
            ExpectSeries(SmoothSymmetric(std::vector<double>(n, 0.7), iL), std::vector<double>(n, 0.7));
        }
    }
    EXPECT_TRUE(SmoothSymmetric({}, 3).empty());
}

TEST(Smoothing, MovingAverage5)
{
    ExpectSeries(MovingAverage5({1, 2, 3, 4, 5, 6, 7}), {2, 2.5, 3, 4, 5, 5.5, 6});
    ExpectSeries(MovingAverage5({1, 2, 3}), {2, 2, 2});
    ExpectSeries(MovingAverage5({4}), {4});
    ExpectSeries(MovingAverage5({1, 2, 3, 4, 5, 6}), {2, 2.5, 3, 4, 4.5, 5});
    EXPECT_TRUE(MovingAverage5({}).empty());
}

TEST(ResidueProfile, CompositionFlexibilityAndEntropyOfEachWindow)
{
    // Shorter than the window: every row holds the composition of the whole sequence.
    const std::vector<CProfileRow> vGLK = BuildResidueProfile("GLK", 21);
    ASSERT_EQ(vGLK.size(), 3u);
    for (const CProfileRow& row : vGLK) {
        EXPECT_DOUBLE_EQ(row[5], 1.0 / 3); // G
        EXPECT_DOUBLE_EQ(row[9], 1.0 / 3); // L
        EXPECT_DOUBLE_EQ(row[8], 1.0 / 3); // K
        EXPECT_EQ(row[0], 0.0);
        EXPECT_DOUBLE_EQ(row[20], (1.031 + 0.935 + 1.102) / 3);
        EXPECT_DOUBLE_EQ(row[21], std::log2(3.0));
    }
    // Windows of up to five residues: one residue type has entropy 0, two in equal numbers 1 bit.
    const std::vector<CProfileRow> vRun = BuildResidueProfile("KKKKKKAC", 3);
    EXPECT_EQ(vRun[1][21], 0.0);
    EXPECT_DOUBLE_EQ(vRun[1][8], 1.0);
    EXPECT_DOUBLE_EQ(vRun[1][20], 1.102);
    const std::vector<CProfileRow> vTwo = BuildResidueProfile("KR", 3);
    EXPECT_DOUBLE_EQ(vTwo[0][21], 1.0);
    // Position 5 of KKKKKKAC sees positions 3 to 7: K K K A C.
    EXPECT_DOUBLE_EQ(vRun[5][8], 3.0 / 5);
    EXPECT_DOUBLE_EQ(vRun[5][0], 1.0 / 5);
    EXPECT_DOUBLE_EQ(vRun[5][1], 1.0 / 5);
    // A non-standard character widens the window but has no composition column and counts 0 as
    // flexibility.
    const std::vector<CProfileRow> vX = BuildResidueProfile("XA", 3);
    EXPECT_DOUBLE_EQ(vX[0][0], 0.5);
    EXPECT_DOUBLE_EQ(vX[0][20], 0.984 / 2);
    EXPECT_DOUBLE_EQ(vX[0][21], 0.5);
}

TEST(ProfileScores, ShortSequencesScoreTheirOverallProfile)
{
    // Shorter than both windows: every position has the overall profile, so the probability is the
    // logistic model's output on it and the linear scores are the models' outputs on it.
    const CReferenceFeatureCalculator& calculator = Calculator();
    const double p = calculator.CalculateProfileProbability("GK");
    EXPECT_GT(p, 0.0);
    EXPECT_LT(p, 1.0);
    // Inputs for G K: composition G 0.5 and K 0.5, flexibility (1.031 + 1.102) / 2, entropy 1.
    const double dFlex = (1.031 + 1.102) / 2;
    const double dScore1 =
        -25.36012277268953 + -0.095699661003024 * 0.5 + 24.4254805173252 * dFlex + 0.230030178184243 * 1.0;
    EXPECT_NEAR(calculator.CalculateLinearProfileScores("GK")[0], dScore1, 1e-12);
    const double adMean[20] = {0.08296831314073,  0.011736564150357, 0.067809878844363, 0.064588381484934,
                               0.033886300093196, 0.088146940043496, 0.022098477788133, 0.045552966759862,
                               0.064153463808637, 0.074777881329608, 0.02054054054054,  0.051916744330536,
                               0.053502640571605, 0.039798073936004, 0.044307238272754, 0.067135756446103,
                               0.061397949673812, 0.061351351351352, 1.006507096924509, 2.053169508147902};
    const double adSd[20] = {0.130331719672796, 0.049309161430501, 0.112881088280996, 0.110767901251959, 0.081279119138629,
                             0.128216021352435, 0.066946723059315, 0.094605357612097, 0.112588332693937, 0.119775107696711,
                             0.065689847423736, 0.101495390561351, 0.101360742817996, 0.089508175324723, 0.093472444265776,
                             0.116208004856971, 0.110493688968059, 0.109700608158085, 0.026172472801445, 0.309130677346108};
    const double adWeight[20] = {-0.127150878905927, 0.051137322783183,  -0.284651567902609, -0.430461262094386,
                                 -0.021608943274078, -0.154792867992833, 0.049308110391981,  -0.104625789276418,
                                 -0.467049531281995, 0.009179581249833,  -0.005886075350205, -0.219643270163331,
                                 -0.176474696960102, -0.220613294186365, -0.150917721214844, -0.253207400169961,
                                 -0.121781926993112, -0.056917028712712, 1.137733284555524,  -0.185855943167836};
    double adInput[20] = {};
    adInput[5] = 0.5; // G
    adInput[8] = 0.5; // K
    adInput[18] = dFlex;
    adInput[19] = 1.0;
    double s = 0.0003732630317847297;
    for (int t = 0; t < 20; ++t) {
        s += adWeight[t] * (adInput[t] - adMean[t]) / adSd[t];
    }
    EXPECT_NEAR(p, 1.0 / (1.0 + std::exp(-s)), 1e-12);
}

TEST(FeatureVector, AlwaysFullLengthAndEachPartReadsItsOwnString)
{
    const CReferenceFeatureCalculator& calculator = Calculator();
    const std::string astrOdd[] = {"X",
                                   "BZU",
                                   "peptide",
                                   "PEPM(ox)TIDE",
                                   "AC{Oxidation}DK",
                                   "NULL",
                                   "K",
                                   std::string(300, 'W'),
                                   "ACDEFGHIKLMNPQRSTVWYXBZUO*-#"};
    for (const std::string& s : astrOdd) {
        std::vector<double> v = calculator.CalculatePeptideFeatures(s, s);
        ASSERT_EQ(v.size(), 587u) << s;
        std::vector<double> vOut(587, -1.0);
        calculator.CalculatePeptideFeatures(s, s, vOut.data());
        for (int i = 0; i < 587; ++i) {
            ASSERT_TRUE(v[i] == vOut[i] || (std::isnan(v[i]) && std::isnan(vOut[i]))) << s << " " << i;
        }
    }
    // Positions 1-578 depend on the peptide only, 579-587 on the extended sequence only.
    const std::vector<double> vA = calculator.CalculatePeptideFeatures("LVNELTEFAK", "MKWVTFISLLLLFSSAYSRGVFRRDTHK");
    const std::vector<double> vB = calculator.CalculatePeptideFeatures("LVNELTEFAK", "NULL");
    const std::vector<double> vC = calculator.CalculatePeptideFeatures("GLK", "NULL");
    for (int i = 0; i < 578; ++i) {
        EXPECT_EQ(vA[i], vB[i]) << i;
    }
    for (int i = 578; i < 587; ++i) {
        EXPECT_EQ(vB[i], vC[i]) << i;
        EXPECT_NE(vA[i], vB[i]) << i;
    }
    // "NULL" is the residues N, U, L, L: U has no scale value, so it behaves like X in the profile
    // and counts 0 in the windows.
    EXPECT_EQ(vB[578], calculator.CalculateFlexibility("NULL"));
    EXPECT_EQ(calculator.CalculateFlexibility("NULL"), calculator.CalculateFlexibility("NaLL"));
    EXPECT_EQ(vB[582], calculator.CalculateProfileProbability("NXLL"));
    // A peptide without any standard residue has no index value anywhere.
    const std::vector<double> vX = calculator.CalculatePeptideFeatures("XXX", "XXX");
    for (int r = 0; r < C::kAAIndexNum; ++r) {
        ASSERT_TRUE(std::isnan(vX[C::kPosAAIndexMeans + r]));
    }
    EXPECT_EQ(FormatDouble(vX[C::kPosAAIndexMeans]), "nan");
}

TEST(FeatureVector, MomentsFollowTheAngleOrder100_160_120)
{
    const CReferenceFeatureCalculator& calculator = Calculator();
    const std::string s = "MKWVTFISLLLLFSSAYSRGVFRRDTHK";
    const std::vector<double> v = calculator.CalculatePeptideFeatures("K", s);
    EXPECT_EQ(v[579], calculator.CalculateHydrophobicMoment(s, 11, 100));
    EXPECT_EQ(v[580], calculator.CalculateHydrophobicMoment(s, 11, 160));
    EXPECT_EQ(v[581], calculator.CalculateHydrophobicMoment(s, 11, 120));
    EXPECT_NE(v[580], v[581]);
}
