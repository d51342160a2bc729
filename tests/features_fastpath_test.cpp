// The feature vector is computed in one fused pass for speed. It must give bit for bit the values of
// the plain operations, assembled here in the vector's documented order; summing in another order
// would change last bits and, now and then, a printed digit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>

#include "common/RunReporter.h"
#include "tests/reference/ReferenceFeatures.h"
#include "tests/TestSupport.h"

using namespace testsupport;

namespace {

// Builds the expected vector by calling one operation per feature, or per block of features, and
// appending the results. The order of the appends is the order of the vector, so a feature that is
// moved or added in the fused pass must be moved or added here too. The lengths are 3 + 20 + 544 +
// 16, which leaves 4 linear profile scores to reach 587.
std::vector<double> AssembleFromOperations(const CReferenceFeatureCalculator& c, const std::string& strPeptide,
                                           const std::string& strExtended)
{
    std::vector<double> v;
    v.push_back(static_cast<double>(strPeptide.size()));
    v.push_back(c.CountMissedCleavageSites(strPeptide));
    v.push_back(c.CalculatePeptideMass(strPeptide));
    const std::vector<double> vComposition = c.CalculateComposition(strPeptide, "ACDEFGHIKLMNPQRSTVWY");
    v.insert(v.end(), vComposition.begin(), vComposition.end());
    const std::vector<double> vMeans = c.CalculateAAIndexMeans(strPeptide);
    v.insert(v.end(), vMeans.begin(), vMeans.end());
    v.push_back(c.CalculateNetCharge(strPeptide, 7.0));
    v.push_back(c.CountNonpolarResidues(strPeptide));
    v.push_back(c.CountPolarResidues(strPeptide));
    v.push_back(c.CountPolarUnchargedResidues(strPeptide));
    v.push_back(c.CountChargedResidues(strPeptide));
    v.push_back(c.CountBasicResidues(strPeptide));
    v.push_back(c.CountUnchargedResidues(strPeptide));
    v.push_back(c.CalculateMILKRFYWFraction(strPeptide));
    v.push_back(c.CalculateCPTDNAGSFraction(strPeptide));
    v.push_back(c.CalculateMeanResidueMass(strPeptide));
    // The entropy is computed from the composition values obtained above, not from the string.
    v.push_back(c.CalculateCompositionEntropy(vComposition));
    // From here on the operations take the extended sequence; everything before this depends on
    // the peptide alone.
    v.push_back(c.CalculateFlexibility(strExtended));
    v.push_back(c.CalculateHydrophobicMoment(strExtended, 11, 100));
    v.push_back(c.CalculateHydrophobicMoment(strExtended, 11, 160));
    v.push_back(c.CalculateHydrophobicMoment(strExtended, 11, 120));
    v.push_back(c.CalculateProfileProbability(strExtended));
    const std::vector<double> vScores = c.CalculateLinearProfileScores(strExtended);
    v.insert(v.end(), vScores.begin(), vScores.end());
    return v;
}

bool SameBits(double a, double b)
{
    // Two NaNs count as equal whatever their sign or payload bits. For other values the bytes are
    // compared, which tells 0.0 from -0.0 where == would not.
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

void ExpectSameAsOperations(const CReferenceFeatureCalculator& c, const std::string& strPeptide,
                            const std::string& strExtended)
{
    const std::vector<double> vExpected = AssembleFromOperations(c, strPeptide, strExtended);
    ASSERT_EQ(vExpected.size(), 587u);
    // The build the processor runs, and the one of any x86-64 processor (the same where it has no AVX2).
    for (const auto eLanes : {CFeatureCalculator::ELanes::Widest, CFeatureCalculator::ELanes::Narrow}) {
        const char* pBuild = eLanes == CFeatureCalculator::ELanes::Widest ? "widest lanes" : "narrow lanes";
        std::vector<double> vFast(587 + 1, 12345.0);
        c.CalculatePeptideFeatures(strPeptide, strExtended, vFast.data(), eLanes);
        for (int i = 0; i < 587; ++i) {
            ASSERT_TRUE(SameBits(vFast[i], vExpected[i]))
                << pBuild << ", feature " << i + 1 << " of " << strPeptide << " in " << strExtended << ": " << vFast[i]
                << " instead of " << vExpected[i];
        }
        EXPECT_EQ(vFast[587], 12345.0) << pBuild << " wrote past the 587 values";
    }
}

const CReferenceFeatureCalculator& Calculator()
{
    // Both statics are made on the first call, so the index file is read once for all tests that
    // use this function. The reporter comes first because the constructor of the calculator uses
    // it; it is also destroyed last.
    static CConsoleLogReporter s_reporter;
    static const std::unique_ptr<CReferenceFeatureCalculator> s_pCalculator =
        std::make_unique<CReferenceFeatureCalculator>(SourcePath("data/aaindex.ini"), s_reporter);
    return *s_pCalculator;
}

// A protein-like sequence: residues drawn with roughly their natural frequencies.
std::string RandomProtein(std::mt19937& rng, int iLength)
{
    // Repeating a letter sets its weight: A stands here eight times and W once, so A is drawn
    // about eight times as often.
    static const std::string strPool = "AAAAAAAAGGGGGGGLLLLLLLLLVVVVVVEEEEEEESSSSSSSKKKKKKKDDDDDTTTTTIIIIIRRRRRPPPP"
                                       "NNNNQQQQFFFFYYYMMHHCW";
    // Both bounds of the distribution are inclusive, hence the - 1.
    std::uniform_int_distribution<size_t> pick(0, strPool.size() - 1);
    std::string s;
    for (int i = 0; i < iLength; ++i) {
        s += strPool[pick(rng)];
    }
    return s;
}

} // namespace

TEST(FeatureFastPath, TrypticPeptidesInTheirContexts)
{
    // Cut random proteins after K and R, keep pieces of 7 to 30 residues, and give each its context of
    // up to 15 residues per side, as the detectability sets do.
    std::mt19937 rng(20240611);
    int iChecked = 0;
    for (int iProtein = 0; iProtein < 60; ++iProtein) {
        // The length lies between 100 and 799. The generator has a fixed seed, so a failing
        // peptide comes back on the next run.
        const std::string strProtein = RandomProtein(rng, 100 + static_cast<int>(rng() % 700));
        size_t iStart = 0;
        for (size_t i = 0; i < strProtein.size(); ++i) {
            // The last residue also closes a piece, even when it is neither K nor R.
            if (strProtein[i] != 'K' && strProtein[i] != 'R' && i + 1 != strProtein.size()) {
                continue;
            }
            const size_t iLength = i + 1 - iStart;
            if (iLength >= 7 && iLength <= 30) {
                // The comparison comes before the subtraction because size_t cannot go below zero:
                // with iStart = 10, iStart - 15 would wrap to a huge number, so the context starts
                // at 0.
                const size_t iLeft = iStart >= 15 ? iStart - 15 : 0;
                // i + 1 is the position just after the piece, so this is an exclusive end that
                // takes in at most 15 more residues.
                const size_t iRight = std::min(strProtein.size(), i + 1 + 15);
                ExpectSameAsOperations(Calculator(), strProtein.substr(iStart, iLength),
                                       strProtein.substr(iLeft, iRight - iLeft));
                ++iChecked;
            }
            // This also runs for pieces that were too short or too long, otherwise the next piece
            // would begin with the rejected one.
            iStart = i + 1;
        }
    }
    // Makes sure the length filter did not leave the test with next to nothing to compare.
    EXPECT_GT(iChecked, 500);
}

TEST(FeatureFastPath, UnusualInputs)
{
    std::mt19937 rng(7);
    const std::string strLong = RandomProtein(rng, 1500); // longer than every lookup table
    // The string with a zero byte is built with an explicit length, because a plain literal would
    // end at that byte. The bytes \xff and \x80 are negative where char is signed, which matters
    // to code that uses a character as a table index.
    const std::string astrCases[] = {"",
                                     "K",
                                     "NULL",
                                     "X",
                                     "XBZUO",
                                     "peptidek",
                                     "PEPM(ox)TIDEK",
                                     "AC{Oxidation}DEK",
                                     "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
                                     "ACDEFGHIKLMNPQRSTVWY",
                                     "GLK",
                                     "LLLL",
                                     "AXAXAXAXAXAXAXAXAXAXAXAXAXAXAXAXAXAXAXAXAXAXAXA",
                                     std::string("AC\0DE", 5),
                                     "\xff\x80\x01",
                                     strLong};
    // Every string is paired with every other and with itself, 16 x 16 = 256 pairs, so the peptide
    // often does not occur in the extended sequence at all. The results must agree even then.
    for (const std::string& strPeptide : astrCases) {
        for (const std::string& strExtended : astrCases) {
            ExpectSameAsOperations(Calculator(), strPeptide, strExtended);
        }
    }
    // After a very long sequence the scratch space is large; short sequences still come out right.
    ExpectSameAsOperations(Calculator(), "SAMPLER", "MKSAMPLERTK");
}

TEST(FeatureFastPath, IndexTableWithMissingValues)
{
    // A table whose cells are partly "NA" and partly absent rows: the fused means must skip exactly
    // the same cells.
    auto pCalculator = std::make_unique<CReferenceFeatureCalculator>(CReferenceFeatureCalculator::CWithoutIndexFile{});
    std::string strText = "ID\tD\tA\tC\tD\tE\tF\tG\tH\tI\tK\tL\tM\tN\tP\tQ\tR\tS\tT\tV\tW\tY\n";
    std::mt19937 rng(3);
    // Only 300 of the 544 rows are written; the rest stay absent and their means must be NaN on
    // both sides.
    for (int r = 0; r < 300; ++r) {
        strText += "R" + std::to_string(r) + "\tdescription";
        // At least one value is written, since a line with only an identifier and a description is
        // a format error. Rows with fewer than 20 values leave their last columns absent.
        const int iValues = 1 + static_cast<int>(rng() % 20);
        for (int a = 0; a < iValues; ++a) {
            // About one field in four is "NA". The others are whole numbers from -1000 to 999 with
            // "e-3" appended, so -437 becomes "-437e-3", read as -0.437. Such fractions are mostly
            // inexact in binary, so a different order of summing can show up in the last bits.
            strText += rng() % 4 == 0 ? "\tNA" : "\t" + std::to_string(static_cast<int>(rng() % 2000) - 1000) + "e-3";
        }
        strText += "\n";
    }
    std::istringstream iss(strText);
    std::string strError;
    ASSERT_TRUE(pCalculator->ReadAAIndexStream(iss, strError)) << strError;
    // Y is the last column and is filled only in rows with all 20 values, so "Y" and "XY" test
    // means with nothing to average, while the full alphabet touches every column.
    for (const char* pPeptide : {"PEPTIDE", "WYWYW", "ACDEFGHIKLMNPQRSTVWY", "Y", "XY", "KLMNPQR"}) {
        ExpectSameAsOperations(*pCalculator, pPeptide, pPeptide);
    }
}
