// The measures and readers behind the QC report, on small tables worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "results/MultiQcFiles.h"
#include "report/QcCurves.h"
#include "results/QcInputs.h"
#include "tests/TestSupport.h"

using testsupport::RefusalOf;

namespace {

// Two positives and two negatives, interleaved: 0.9 P, 0.8 N, 0.7 P, 0.6 N.
const std::vector<CScoredLabel> kInterleaved = {{0.8, false}, {0.9, true}, {0.6, false}, {0.7, true}};

std::vector<std::pair<double, double>> Pairs(const std::vector<CCurvePoint>& vPoints)
{
    std::vector<std::pair<double, double>> vPairs;
    for (const CCurvePoint& point : vPoints) {
        vPairs.emplace_back(point.m_dX, point.m_dY);
    }
    return vPairs;
}

} // namespace

TEST(ReportCurves, RocCurveAndAreaOfAnInterleavedRanking)
{
    // Down the ranking: P lifts the curve, N moves it right; 3 of the 4 positive-negative pairs are
    // ordered right, so the area is 3/4.
    const std::vector<std::pair<double, double>> vExpected = {{0, 0}, {0, 0.5}, {0.5, 0.5}, {0.5, 1}, {1, 1}};
    EXPECT_EQ(Pairs(RocCurve(kInterleaved)), vExpected);
    EXPECT_DOUBLE_EQ(RocAuc(kInterleaved), 0.75);
}

TEST(ReportCurves, TiedScoresCountHalfAndAMissingClassGivesNoCurve)
{
    struct Case {
        const char* pName;
        std::vector<CScoredLabel> vExamples;
        double dAuc; // NaN: no curve at all
    };
    const std::vector<Case> vCases = {
        {"one tie of both classes", {{0.5, true}, {0.5, false}}, 0.5},
        {"a tie above a negative", {{0.5, true}, {0.5, false}, {0.1, false}}, 0.75},
        {"perfect", {{0.2, true}, {0.1, false}}, 1.0},
        {"reversed", {{0.1, true}, {0.2, false}}, 0.0},
        {"positives only", {{0.1, true}, {0.2, true}}, NAN},
        {"negatives only", {{0.1, false}}, NAN},
        {"empty", {}, NAN},
    };
    for (const Case& c : vCases) {
        if (std::isnan(c.dAuc)) {
            EXPECT_TRUE(RocCurve(c.vExamples).empty()) << c.pName;
            EXPECT_TRUE(std::isnan(RocAuc(c.vExamples))) << c.pName;
        } else {
            EXPECT_DOUBLE_EQ(RocAuc(c.vExamples), c.dAuc) << c.pName;
        }
    }
    // The tie is one diagonal step, not two points in some order.
    const std::vector<std::pair<double, double>> vTie = {{0, 0}, {1, 1}};
    EXPECT_EQ(Pairs(RocCurve({{0.5, true}, {0.5, false}})), vTie);
}

TEST(ReportCurves, PrecisionRecallAndAveragePrecision)
{
    // After 0.9: recall 1/2, precision 1; after 0.8: 1/2, 1/2; after 0.7: 1, 2/3; after 0.6: 1, 1/2.
    const std::vector<CCurvePoint> vCurve = PrecisionRecallCurve(kInterleaved);
    ASSERT_EQ(vCurve.size(), 4u);
    EXPECT_DOUBLE_EQ(vCurve[0].m_dX, 0.5);
    EXPECT_DOUBLE_EQ(vCurve[0].m_dY, 1.0);
    EXPECT_DOUBLE_EQ(vCurve[2].m_dX, 1.0);
    EXPECT_DOUBLE_EQ(vCurve[2].m_dY, 2.0 / 3.0);
    // Recall gained times precision: 1/2 x 1 + 1/2 x 2/3.
    EXPECT_DOUBLE_EQ(AveragePrecision(kInterleaved), 0.5 + 1.0 / 3.0);
    EXPECT_TRUE(std::isnan(AveragePrecision({{0.3, false}})));
}

TEST(ReportCurves, ClassSharesPutEdgesAndStraysIntoTheEndBins)
{
    const std::vector<CScoredLabel> vExamples = {{0.1, true}, {0.3, true},   {1.0, true},
                                                 {1.5, true}, {-0.2, false}, {0.6, false}};
    const std::vector<double> vPositive = {0.25, 0.25, 0.0, 0.5};
    const std::vector<double> vNegative = {0.5, 0.0, 0.5, 0.0};
    EXPECT_EQ(ClassShares(vExamples, true, 0.0, 1.0, 4), vPositive);
    EXPECT_EQ(ClassShares(vExamples, false, 0.0, 1.0, 4), vNegative);
    // One score for all: a single range of width zero must not divide by zero.
    const std::vector<double> vFlat = {1.0, 0.0};
    EXPECT_EQ(ClassShares({{0.5, true}, {0.5, true}}, true, 0.5, 0.5, 2), vFlat);
}

TEST(ReportCurves, TopKHitRatePerProtein)
{
    // A: its identified peptide is second; B: its last row (0.7) outranks its identified peptide;
    // C: nothing identified, so it does not count; D: a tie, broken by row order, puts the
    // identified peptide second. No protein is hit by its best peptide, all three by their two best.
    const std::vector<std::string> vProteins = {"A", "A", "B", "C", "C", "D", "D", "B"};
    const std::vector<CScoredLabel> vExamples = {{0.9, false}, {0.8, true},  {0.5, true}, {0.4, false},
                                                 {0.3, false}, {0.5, false}, {0.5, true}, {0.7, false}};
    const std::vector<double> vRates = TopKHitRates(vProteins, vExamples, 3);
    ASSERT_EQ(vRates.size(), 3u);
    EXPECT_DOUBLE_EQ(vRates[0], 0.0);
    EXPECT_DOUBLE_EQ(vRates[1], 1.0);
    EXPECT_DOUBLE_EQ(vRates[2], 1.0);
    EXPECT_TRUE(std::isnan(TopKHitRates({"C"}, {{0.4, false}}, 1)[0]));
}

TEST(ReportCurves, ThinCurveKeepsBothEnds)
{
    std::vector<CCurvePoint> vPoints;
    for (int i = 0; i <= 100; ++i) {
        vPoints.push_back({i / 100.0, i / 100.0});
    }
    const std::vector<CCurvePoint> vThin = ThinCurve(vPoints, 5);
    ASSERT_EQ(vThin.size(), 5u);
    EXPECT_EQ(vThin.front().m_dX, 0.0);
    EXPECT_EQ(vThin[2].m_dX, 0.5);
    EXPECT_EQ(vThin.back().m_dX, 1.0);
    EXPECT_EQ(ThinCurve(vPoints, 500).size(), 101u);
}

TEST(ReportFiles, LineSeriesKeepsAVerticalStepAsTwoKeys)
{
    // A JSON object cannot hold x = 0.5 twice: the second point moves right by the least amount.
    const CJson series = LineSeries({{0, 0}, {0.5, 0.25}, {0.5, 0.75}, {1, 1}});
    ASSERT_EQ(series.size(), 4u);
    std::vector<double> vX;
    for (auto it = series.begin(); it != series.end(); ++it) {
        vX.push_back(std::stod(it.key()));
    }
    EXPECT_EQ(vX[1], 0.5);
    EXPECT_GT(vX[2], 0.5);
    EXPECT_LT(vX[2], 0.5 + 1e-12);
    EXPECT_EQ(series["0.5"], 0.25);
    EXPECT_TRUE(JsonNumber(NAN).is_null());
}

TEST(ReportInputs, TablesAreReadOrRefusedWithTheLine)
{
    std::istringstream issTable("Sequence\tProteins\r\nAAK\tA\r\n\r\nCCR\tB\r\n");
    EXPECT_EQ(CountTableRows(issTable), 2);
    std::istringstream issFasta(">A\nGGK\n\n>B\nMDEK\n");
    EXPECT_EQ(CountFastaEntries(issFasta), 2);

    std::istringstream issProteins(
        "Protein ID\tNumber of Group unique peptides\tNumber of Group shared peptides\tSC\tSequence Coverage\n"
        "A\t4\t0\t5\t1\nB\t1\t0\t3\t0.428571\n");
    std::vector<CProteinRow> vProteins;
    ASSERT_EQ(RefusalOf([&] { vProteins = ReadProteinTable(issProteins); }), "");
    ASSERT_EQ(vProteins.size(), 2u);
    EXPECT_EQ(vProteins[1].m_strName, "B");
    EXPECT_EQ(vProteins[1].m_dSpectralCount, 3);
    EXPECT_DOUBLE_EQ(vProteins[1].m_dCoverage, 0.428571);

    struct Case {
        const char* pName;
        std::string strText;
        std::string strReason; // empty: read
    };
    const std::vector<Case> vCases = {
        {"good", "Label\tScore\tFold\n1\t0.9\t0\n0\t0.2\t1\n", ""},
        {"header", "Score\tLabel\tFold\n", "column Label"},
        {"label", "Label\tScore\tFold\n1\t0.9\t0\n2\t0.2\t1\n", "line 3"},
        {"score", "Label\tScore\tFold\n1\tx\t0\n", "line 2"},
        {"short", "Label\tScore\tFold\n1\t0.5\n", "line 2"},
        {"empty", "", "empty"},
    };
    for (const Case& c : vCases) {
        std::istringstream iss(c.strText);
        const std::string strCaseReason = RefusalOf([&] { ReadCrossValidation(iss); });
        EXPECT_EQ(strCaseReason.empty(), c.strReason.empty()) << c.pName;
        EXPECT_NE(strCaseReason.find(c.strReason), std::string::npos) << c.pName << ": " << strCaseReason;
    }
}

TEST(ReportInputs, DetectabilityScoresAndTheTestSetsCleavageColumn)
{
    std::istringstream issScores("Protein\tPeptide\tIdentified\tInTrainingSet\tScore\tRank\n"
                                 "B\tMDEK\t0\t0\t0.125\t2\nB\tDEK\t1\t1\t0.75\t1\n");
    std::vector<CDetectabilityScore> vRows;
    ASSERT_EQ(RefusalOf([&] { vRows = ReadDetectabilityScores(issScores); }), "");
    ASSERT_EQ(vRows.size(), 2u);
    EXPECT_EQ(vRows[1].m_strPeptide, "DEK");
    EXPECT_TRUE(vRows[1].m_bIdentified);
    EXPECT_TRUE(vRows[1].m_bInTrainingSet);
    EXPECT_EQ(vRows[0].m_dScore, 0.125);

    // Values, each followed by a tab, then the label and a tab: the probability is the last value.
    std::istringstream issTest("3\t0\t0.25\t1\t\n7\t1\t0.0625\t0\t\n\n");
    std::vector<double> vProbabilities;
    ASSERT_EQ(RefusalOf([&] { vProbabilities = ReadTestSetCleavageProbabilities(issTest); }), "");
    EXPECT_EQ(vProbabilities, (std::vector<double>{0.25, 0.0625}));
    std::istringstream issBad("3\t0\tx\t1\t\n");
    const std::string strReason = RefusalOf([&] { ReadTestSetCleavageProbabilities(issBad); });
    EXPECT_NE(strReason.find("line 1"), std::string::npos);
}
