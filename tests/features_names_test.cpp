// Names of the values of a detectability row, checked against the values the calculator writes.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>

#include "common/RunReporter.h"
#include "features/FeatureNames.h"

namespace {

// Checks that DetectabilityValueNames gives one name per value of a row, with the cleavage
// probability last, and that names stand at the index where the calculator writes their values.
// The tests build a calculator, take its names and look values up through Position, so a name that
// has drifted from its value shows as a wrong number. The index mean names come from the table the
// calculator has read, so the names are taken after it. The last test needs no calculator: it asks
// IsDetectabilityValueName about pairs of column and name.
std::unique_ptr<CFeatureCalculator> ShippedCalculator()
{
    CConsoleLogReporter reporter;
    return std::make_unique<CFeatureCalculator>(std::string(ORVAN_SOURCE_DIR) + "/data/aaindex.ini", reporter);
}

size_t Position(const std::vector<std::string>& vNames, const std::string& strName)
{
    for (size_t i = 0; i < vNames.size(); ++i) {
        if (vNames[i] == strName) {
            return i;
        }
    }
    // ADD_FAILURE marks the test failed but does not stop it, so the 0 below gives the caller an
    // index it can still read.
    ADD_FAILURE() << "no value named " << strName;
    return 0;
}

} // namespace

TEST(FeatureNames, EveryNameIsUniqueAndTheIndexMeansCarryTheirAccessions)
{
    const auto pCalculator = ShippedCalculator();
    const std::vector<std::string> vNames = DetectabilityValueNames(*pCalculator);
    // The extra one is the cleavage probability, which is not among the calculator's own features.
    // A wrong size stops the test before the fixed positions below are read.
    ASSERT_EQ(vNames.size(), static_cast<size_t>(CFeatureCalculator::kFeatureNum + 1));
    // A set drops repeats, so equal sizes mean that no name occurs twice.
    EXPECT_EQ(std::set<std::string>(vNames.begin(), vNames.end()).size(), vNames.size());
    // The first and last rows of the shipped index table.
    EXPECT_EQ(vNames[CFeatureCalculator::kPosAAIndexMeans], "AAindex_ANDN920101_mean");
    // The net charge directly follows the index means, so one before it is the last mean. rfind
    // from position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(vNames[CFeatureCalculator::kPosNetCharge - 1].rfind("AAindex_", 0), 0u);
    EXPECT_EQ(vNames.back(), "cleavage_probability");
}

TEST(FeatureNames, NamesPointAtTheValuesTheyDescribe)
{
    const auto pCalculator = ShippedCalculator();
    const std::vector<std::string> vNames = DetectabilityValueNames(*pCalculator);
    // PEPTIDEKR: 9 residues, one inner K (the last R is the cleavage site), 2 of P,
    // charged E D E K R, basic K R. The extended sequence only moves the window features.
    std::vector<double> v(CFeatureCalculator::kFeatureNum);
    // v holds the features only, so the position of cleavage_probability would lie one past its
    // end.
    pCalculator->CalculatePeptideFeatures("PEPTIDEKR", "AAPEPTIDEKRGG", v.data());
    EXPECT_EQ(v[Position(vNames, "peptide_length")], 9.0);
    EXPECT_EQ(v[Position(vNames, "peptide_inner_KR_count")], 1.0);
    EXPECT_DOUBLE_EQ(v[Position(vNames, "peptide_fraction_P")], 2.0 / 9.0);
    EXPECT_DOUBLE_EQ(v[Position(vNames, "peptide_fraction_W")], 0.0);
    EXPECT_EQ(v[Position(vNames, "peptide_count_charged_DERKH")], 5.0);
    EXPECT_EQ(v[Position(vNames, "peptide_count_basic_RKH")], 2.0);
    // Both sides come from the same row, so no mass has to be written here; 9 is the peptide
    // length.
    EXPECT_DOUBLE_EQ(v[Position(vNames, "peptide_mean_residue_mass")], v[Position(vNames, "peptide_average_mass")] / 9.0);
    // The window features start where the calculator writes them.
    EXPECT_EQ(Position(vNames, "window_flexibility"), static_cast<size_t>(CFeatureCalculator::kPosFlexibility));
    EXPECT_EQ(Position(vNames, "window_hydrophobic_moment_w11_100deg"),
              static_cast<size_t>(CFeatureCalculator::kPosHydrophobicMoments));
    EXPECT_EQ(Position(vNames, "window_profile_probability"),
              static_cast<size_t>(CFeatureCalculator::kPosProfileProbability));
    EXPECT_EQ(Position(vNames, "window_linear_profile_score_1"),
              static_cast<size_t>(CFeatureCalculator::kPosLinearProfileScores));
}

TEST(FeatureNames, ARowWithoutAccessionIsNamedByItsNumber)
{
    CFeatureCalculator calculator{CFeatureCalculator::CWithoutIndexFile{}};
    std::istringstream is("ID\tDescription\tA\n"
                          "XYZ000001\tfirst\t1\n");
    std::string strError;
    ASSERT_TRUE(calculator.ReadAAIndexStream(is, strError)) << strError;
    const std::vector<std::string> vNames = DetectabilityValueNames(calculator);
    EXPECT_EQ(vNames[CFeatureCalculator::kPosAAIndexMeans], "AAindex_XYZ000001_mean");
    // The table has a single data row, so the second index has no accession and takes its row
    // number, counted from 1.
    EXPECT_EQ(vNames[CFeatureCalculator::kPosAAIndexMeans + 1], "AAindex_row2_mean");
}

TEST(FeatureNames, AnIndexMeanMayCarryAnyAccessionEveryOtherValueOnlyItsName)
{
    // Both bounds are inclusive; the cases one step outside them must refuse an index name.
    const int kFirstIndex = CFeatureCalculator::kPosAAIndexMeans;
    const int kLastIndex = CFeatureCalculator::kPosNetCharge - 1;
    // No table is passed to the check, so an index column accepts a made-up accession such as
    // MYOWN0001 by its form alone.
    const struct {
        int iColumn;
        const char* pName;
        bool bNames;
    } aCases[] = {
        {0, "peptide_length", true},
        {0, "length", false},
        {1, "peptide_length", false}, // another value's name
        {kFirstIndex, "AAindex_ANDN920101_mean", true},
        {kFirstIndex, "AAindex_row1_mean", true},
        {kLastIndex, "AAindex_MYOWN0001_mean", true},
        {kFirstIndex, "AAindex__mean", false}, // no accession
        {kFirstIndex, "aaindex_1", false},
        {kFirstIndex, "peptide_length", false},
        {kFirstIndex - 1, "AAindex_ANDN920101_mean", false}, // the composition before the index means
        {kLastIndex + 1, "AAindex_ANDN920101_mean", false},  // the net charge after them
        {kLastIndex + 1, "peptide_net_charge_pH7", true},
        {kCleavageValueColumn, "cleavage_probability", true},
        {kDetectabilityRowValueNum, "cleavage_probability", false}, // past the row
        {-1, "peptide_length", false},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(std::to_string(c.iColumn) + " " + c.pName);
        EXPECT_EQ(IsDetectabilityValueName(c.iColumn, c.pName), c.bNames);
    }
}
