// The map from ranking score to the probability of being identified: the pool-adjacent-violators fit
// worked by hand, its error measure, the held-out fit that never maps a peptide by a map that saw
// it, the map's text in the model file, and the predictor's table beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "detectability/model/Calibration.h"
#include "detectability/model/DetectabilityModel.h"
#include "detectability/model/ProteinScoring.h"
#include "features/FeatureNames.h"
#include "results/DetectabilityTableReader.h"
#include "tests/LearnableRows.h"
#include "tests/TestSupport.h"

using namespace testsupport;

TEST(DetectabilityCalibration, PoolAdjacentViolatorsByHand)
{
    // Sorted by score: 1:0, 2:1, 3:0, 4:0, 5:1, 6:1. The 1 at score 2 and the 0s at 3 and 4 violate the
    // order and pool to 1/3; 5 and 6 are both 1 and pool to one block; 1 stays 0.
    const std::vector<double> vScores = {6, 3, 1, 5, 2, 4};
    const std::vector<unsigned char> vLabels = {1, 0, 0, 1, 1, 0};
    const CCalibrationMap map = FitIsotonic(vScores, vLabels);
    EXPECT_EQ(map.m_vScores, (std::vector<double>{1, 2, 4, 5, 6}));
    ASSERT_EQ(map.m_vProbabilities.size(), 5u);
    const std::vector<double> vExpected = {0.0, 1.0 / 3, 1.0 / 3, 1.0, 1.0};
    for (size_t k = 0; k < vExpected.size(); ++k) {
        EXPECT_DOUBLE_EQ(map.m_vProbabilities[k], vExpected[k]) << k;
    }
    // Between the blocks a straight line, beyond the ends the end values.
    const struct {
        double m_dScore;
        double m_dProbability;
    } kCases[] = {{-100, 0.0}, {1, 0.0}, {1.5, 1.0 / 6}, {3, 1.0 / 3}, {4.5, 2.0 / 3}, {5.5, 1.0}, {100, 1.0}};
    for (const auto& c : kCases) {
        EXPECT_DOUBLE_EQ(map.Probability(c.m_dScore), c.m_dProbability) << c.m_dScore;
    }
    EXPECT_TRUE(std::isnan(map.Probability(std::nan(""))));
    EXPECT_TRUE(std::isnan(CCalibrationMap().Probability(0.5)));

    // Equal scores are one block whatever their labels' order: 1 and 1 average to 0.5.
    const CCalibrationMap ties = FitIsotonic({1, 2, 1}, {1, 1, 0});
    EXPECT_EQ(ties.m_vScores, (std::vector<double>{1, 2}));
    EXPECT_EQ(ties.m_vProbabilities, (std::vector<double>{0.5, 1.0}));
    // Scores that order the labels perfectly or not at all.
    EXPECT_EQ(FitIsotonic({3, 1, 2}, {1, 0, 1}).m_vProbabilities, (std::vector<double>{0.0, 1.0, 1.0}));
    EXPECT_EQ(FitIsotonic({1, 2, 3}, {1, 0, 0}).m_vProbabilities, (std::vector<double>{1.0 / 3, 1.0 / 3}));

    for (const auto& [vBadScores, vBadLabels] :
         {std::pair<std::vector<double>, std::vector<unsigned char>>{{}, {}},
          {{1.0, 2.0}, {1}},
          {{1.0, std::nan("")}, {1, 0}},
          {{1.0, INFINITY}, {1, 0}}}) {
        EXPECT_THROW(FitIsotonic(vBadScores, vBadLabels), CDetectabilityError) << vBadScores.size();
    }
}

TEST(DetectabilityCalibration, TheFitIsMonotoneAndKeepsEachBlocksShare)
{
    // Noisy labels that rise with the score: the knots rise, the probabilities never fall, and the
    // fit's probabilities over the rows sum to the identified rows (each block is its rows' share).
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> vScores;
    std::vector<unsigned char> vLabels;
    for (int i = 0; i < 2000; ++i) {
        const double dScore = std::round(uniform(rng) * 200.0) / 40.0 - 2.0; // ties on purpose
        vScores.push_back(dScore);
        vLabels.push_back(uniform(rng) < 1.0 / (1.0 + std::exp(-dScore)) ? 1 : 0);
    }
    const CCalibrationMap map = FitIsotonic(vScores, vLabels);
    ASSERT_GT(map.m_vScores.size(), 2u);
    double dFitted = 0.0;
    double dIdentified = 0.0;
    for (size_t i = 0; i < vScores.size(); ++i) {
        dFitted += map.Probability(vScores[i]);
        dIdentified += vLabels[i];
    }
    EXPECT_NEAR(dFitted, dIdentified, 1e-9);
    for (size_t k = 1; k < map.m_vScores.size(); ++k) {
        EXPECT_LT(map.m_vScores[k - 1], map.m_vScores[k]) << k;
        EXPECT_LE(map.m_vProbabilities[k - 1], map.m_vProbabilities[k]) << k;
    }
    double dLast = -1.0;
    for (double dScore = -3.0; dScore <= 4.0; dScore += 0.01) {
        const double d = map.Probability(dScore);
        EXPECT_GE(d, dLast) << dScore;
        dLast = d;
    }
    // Isotonic is the least-squares monotone fit: better than the flat share and than any one block
    // moved up or down a little.
    const auto SquaredError = [&](const CCalibrationMap& m) {
        double dSum = 0.0;
        for (size_t i = 0; i < vScores.size(); ++i) {
            dSum += std::pow(m.Probability(vScores[i]) - vLabels[i], 2);
        }
        return dSum;
    };
    const double dBest = SquaredError(map);
    CCalibrationMap flat;
    flat.m_vScores = {0.0};
    flat.m_vProbabilities = {dIdentified / static_cast<double>(vScores.size())};
    EXPECT_LT(dBest, SquaredError(flat));
    CCalibrationMap moved = map;
    moved.m_vProbabilities[map.m_vProbabilities.size() / 2] += 0.01;
    EXPECT_LT(dBest, SquaredError(moved));
}

TEST(DetectabilityCalibration, MovedToARunOfAnotherDepthByHand)
{
    // Fitted on six rows, three identified: the map states the training share 0.5.
    EXPECT_DOUBLE_EQ(FitIsotonic({6, 3, 1, 5, 2, 4}, {1, 0, 0, 1, 1, 0}).m_dIdentifiedShare, 0.5);

    // A shift of ln 4 multiplies the odds by 4: 0.2 (odds 1/4) becomes 0.5, 0.5 becomes 0.8; 0 and 1
    // stay.
    const double dLn4 = std::log(4.0);
    const struct {
        double m_dProbability;
        double m_dShift;
        double m_dExpected;
    } kCases[] = {{0.2, dLn4, 0.5}, {0.5, dLn4, 0.8}, {0.8, -dLn4, 0.5}, {0.5, 0.0, 0.5}, {0.0, dLn4, 0.0}, {1.0, -dLn4, 1.0}};
    for (const auto& c : kCases) {
        EXPECT_NEAR(ShiftedProbability(c.m_dProbability, c.m_dShift), c.m_dExpected, 1e-12) << c.m_dProbability;
    }
    // The shift that makes 0.2 and 0.5 average 0.65 is ln 4; 0, 0.5 and 1 average 0.6 at ln 4 (only the
    // middle one moves, to 0.8) and reach only shares strictly between 1/3 and 2/3.
    EXPECT_NEAR(LogOddsShiftForMean({0.2, 0.5}, {1, 1}, 0.65), dLn4, 1e-9);
    EXPECT_NEAR(LogOddsShiftForMean({0.0, 0.5, 1.0}, {1, 1, 1}, 0.6), dLn4, 1e-9);
    EXPECT_NEAR(LogOddsShiftForMean({0.0, 0.5, 1.0}, {1, 1, 1}, 0.5), 0.0, 1e-9);
    for (const double dBad : {0.7, 0.3, 0.0, 1.0, std::nan("")}) {
        EXPECT_THROW(LogOddsShiftForMean({0.0, 0.5, 1.0}, {1, 1, 1}, dBad), CDetectabilityError) << dBad;
    }
    EXPECT_THROW(LogOddsShiftForMean({}, {}, 0.5), CDetectabilityError);

    // Through a map: knots (0, 0.2) and (1, 0.5); score 0.5 lies halfway (weights 0.5 and 0.5), score
    // 1.5 beyond the last knot (weight 1 on it). At ln 4 the two score 0.65 and 0.8, mean 0.725.
    CCalibrationMap map;
    map.m_vScores = {0.0, 1.0};
    map.m_vProbabilities = {0.2, 0.5};
    map.m_dIdentifiedShare = 0.3;
    const std::vector<double> vScores = {0.5, 1.5};
    const double dShift = map.LogOddsShiftForShare(vScores, 0.725);
    EXPECT_NEAR(dShift, dLn4, 1e-9);
    const CCalibrationMap moved = map.ShiftedLogOdds(dShift);
    EXPECT_EQ(moved.m_vScores, map.m_vScores);
    EXPECT_NEAR(moved.Probability(0.5), 0.65, 1e-9);
    EXPECT_NEAR(moved.Probability(1.5), 0.8, 1e-9);
    EXPECT_THROW(CCalibrationMap().LogOddsShiftForShare(vScores, 0.5), CDetectabilityError);

    // What the tools use: the moved map states the new share, and the note both shares and the shift.
    std::string strNote;
    const CCalibrationMap stated = CalibrationForShare(map, vScores, 0.725, strNote);
    EXPECT_DOUBLE_EQ(stated.m_dIdentifiedShare, 0.725);
    EXPECT_NEAR(stated.Probability(1.5), 0.8, 1e-9);
    for (const char* pPart : {"72.5 %", "30.0 %", "+1.386"}) {
        EXPECT_NE(strNote.find(pPart), std::string::npos) << strNote;
    }

    // The share is stored with the map and read back; a map stored without it still reads.
    EXPECT_DOUBLE_EQ(CalibrationFromText(CalibrationText(map)).m_dIdentifiedShare, 0.3);
    EXPECT_TRUE(std::isnan(
        CalibrationFromText(R"({"method":"isotonic","scores":[0,1],"probabilities":[0.1,0.9]})").m_dIdentifiedShare));
    for (const char* pBad : {R"({"method":"isotonic","scores":[0],"probabilities":[0.5],"identified_share":1.5})",
                             R"({"method":"isotonic","scores":[0],"probabilities":[0.5],"identified_share":"a"})"}) {
        EXPECT_THROW(CalibrationFromText(pBad), CDetectabilityError) << pBad;
    }
}

TEST(DetectabilityCalibration, TheMovedMapIsCalibratedOnARunOfAnotherDepth)
{
    // Two runs that score identified and missed peptides alike (identified around +1, missed around
    // -1) but identify 10 % and 40 % of their digest. The map of the shallow run promises the deep
    // run too little; moved to the deep run's share it is calibrated on it within the sampling noise.
    std::mt19937 rng(11);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const auto Run = [&](double dShare, std::vector<double>& vScores, std::vector<unsigned char>& vLabels) {
        for (int i = 0; i < 20000; ++i) {
            const bool bIdentified = uniform(rng) < dShare;
            vScores.push_back(normal(rng) + (bIdentified ? 1.0 : -1.0));
            vLabels.push_back(bIdentified ? 1 : 0);
        }
    };
    std::vector<double> vShallowScores;
    std::vector<unsigned char> vShallowLabels;
    Run(0.1, vShallowScores, vShallowLabels);
    std::vector<double> vDeepScores;
    std::vector<unsigned char> vDeepLabels;
    Run(0.4, vDeepScores, vDeepLabels);
    const CCalibrationMap map = FitIsotonic(vShallowScores, vShallowLabels);
    const double dDeepShare =
        static_cast<double>(std::count(vDeepLabels.begin(), vDeepLabels.end(), 1)) / static_cast<double>(vDeepLabels.size());
    const double dAsServed = ExpectedCalibrationError(map.Probabilities(vDeepScores), vDeepLabels);
    const CCalibrationMap moved = map.ShiftedLogOdds(map.LogOddsShiftForShare(vDeepScores, dDeepShare));
    const double dMoved = ExpectedCalibrationError(moved.Probabilities(vDeepScores), vDeepLabels);
    EXPECT_GT(dAsServed, 0.1);
    EXPECT_LT(dMoved, 0.03);
}

TEST(DetectabilityCalibration, ExpectedCalibrationErrorByHand)
{
    // Bin [0, 0.1): mean probability 0.05, share identified 0.5; bin [0.9, 1]: 0.95 against 1.
    // Weighted: 2/4 * 0.45 + 2/4 * 0.05 = 0.25.
    EXPECT_DOUBLE_EQ(ExpectedCalibrationError({0.05, 0.05, 0.95, 0.95}, {0, 1, 1, 1}), 0.25);
    // Probabilities equal to each bin's share: no error; 1.0 falls in the last bin.
    EXPECT_NEAR(ExpectedCalibrationError({0.25, 0.25, 0.25, 0.25, 1.0}, {1, 0, 0, 0, 1}), 0.0, 1e-15);
    // Always 0.7, never identified: 0.7.
    EXPECT_DOUBLE_EQ(ExpectedCalibrationError({0.7, 0.7}, {0, 0}), 0.7);
    EXPECT_TRUE(std::isnan(ExpectedCalibrationError({}, {})));
    // Rows without a probability are left out: the 0.25 above again.
    EXPECT_DOUBLE_EQ(ExpectedCalibrationError({0.05, std::nan(""), 0.05, 0.95, 0.95}, {0, 1, 1, 1, 1}), 0.25);
    EXPECT_TRUE(std::isnan(ExpectedCalibrationError({std::nan("")}, {1})));
}

TEST(DetectabilityCalibration, HeldOutProbabilitiesComeFromTheOtherFoldsOnly)
{
    // Fold 0 is all identified, fold 1 none, at the same scores: a map that saw the row would say 0.5;
    // the other fold's map says the opposite of the row's own label.
    const std::vector<double> vScores = {1, 2, 1, 2};
    const std::vector<unsigned char> vLabels = {1, 1, 0, 0};
    const std::vector<double> vHeldOut = CrossFittedProbabilities(vScores, vLabels, {0, 0, 1, 1}, 2);
    EXPECT_EQ(vHeldOut, (std::vector<double>{0.0, 0.0, 1.0, 1.0}));
    EXPECT_DOUBLE_EQ(ExpectedCalibrationError(vHeldOut, vLabels), 1.0);
    // All rows in one fold: no other fold to fit a map on.
    const std::vector<double> vAlone = CrossFittedProbabilities(vScores, vLabels, {1, 1, 1, 1}, 2);
    EXPECT_TRUE(std::all_of(vAlone.begin(), vAlone.end(), [](double d) { return std::isnan(d); }));
    EXPECT_TRUE(std::isnan(ExpectedCalibrationError(vAlone, vLabels)));
    // The served map, fitted on all of them, is one block at 0.5 from score 1 to 2.
    EXPECT_EQ(FitIsotonic(vScores, vLabels).m_vProbabilities, (std::vector<double>{0.5, 0.5}));
}

TEST(DetectabilityCalibration, TheModelFileStoresTheMapAndOldModelsLoadWithout)
{
    CFeatureMatrix rows;
    std::vector<unsigned char> vLabels;
    LearnableRows(rows, vLabels, 40);
    CBoostSettings settings;
    settings.m_iRounds = 10;
    settings.m_iThreads = 1;
    CDetectabilityModel model = CDetectabilityModel::TrainBoosted(rows, vLabels, settings);
    model.SetFeatureNames(DetectabilityValueNames(std::vector<std::string>()));
    // A model without the attribute (as every earlier version wrote them): no map, no error.
    EXPECT_TRUE(ModelCalibration(CDetectabilityModel::FromJson(model.ToJson(), 1)).Empty());

    const std::vector<double> vScores = model.Predict(rows);
    const CCalibrationMap map = FitIsotonic(vScores, vLabels);
    SetModelCalibration(model, map);
    CTempDir dir;
    model.Save(dir.File("model.json"));
    const CDetectabilityModel loaded = CDetectabilityModel::Load(dir.File("model.json"), 1);
    const CCalibrationMap reloaded = ModelCalibration(loaded);
    // Every knot and every served probability exactly as fitted.
    EXPECT_EQ(reloaded.m_vScores, map.m_vScores);
    EXPECT_EQ(reloaded.m_vProbabilities, map.m_vProbabilities);
    EXPECT_EQ(reloaded.Probabilities(loaded.Predict(rows)), map.Probabilities(vScores));
    EXPECT_EQ(reloaded.m_dIdentifiedShare, map.m_dIdentifiedShare);

    // Texts that are no map are refused with the reason; a sound one reads.
    const struct {
        const char* m_pText;
        bool m_bReads;
    } kCases[] = {
        {R"({"method":"isotonic","scores":[0,1],"probabilities":[0.1,0.9]})", true},
        {R"({"method":"isotonic","scores":[0],"probabilities":[1]})", true},
        {R"({"method":"isotonic","scores":[1,0],"probabilities":[0.1,0.9]})", false},
        {R"({"method":"isotonic","scores":[0,0],"probabilities":[0.1,0.9]})", false},
        {R"({"method":"isotonic","scores":[0,1],"probabilities":[0.9,0.1]})", false},
        {R"({"method":"isotonic","scores":[0,1],"probabilities":[0.1,1.5]})", false},
        {R"({"method":"isotonic","scores":[0,1],"probabilities":[0.1]})", false},
        {R"({"method":"isotonic","scores":[],"probabilities":[]})", false},
        {R"({"method":"isotonic","scores":[0,"a"],"probabilities":[0.1,0.2]})", false},
        {R"({"method":"platt","scores":[0,1],"probabilities":[0.1,0.9]})", false},
        {R"({"scores":[0,1],"probabilities":[0.1,0.9]})", false},
        {R"([1,2])", false},
        {R"(not json)", false},
    };
    for (const auto& c : kCases) {
        if (c.m_bReads) {
            EXPECT_NO_THROW(CalibrationFromText(c.m_pText)) << c.m_pText;
        } else {
            EXPECT_THROW(CalibrationFromText(c.m_pText), CDetectabilityError) << c.m_pText;
        }
    }
}

TEST(DetectabilityCalibration, ThePredictionTableWritesTheProbabilityLast)
{
    CScoredPeptide first;
    first.m_strProtein = "P1";
    first.m_strPeptide = "AAAK";
    first.m_iStart = 1;
    first.m_iEnd = 4;
    first.m_dCleavageProbability = 0.5;
    first.m_dScore = 1.5;
    first.m_iRank = 1;
    CScoredPeptide second = first;
    second.m_strPeptide = "CCK";
    second.m_iStart = 5;
    second.m_iEnd = 7;
    second.m_dScore = -1.0;
    second.m_iRank = 2;
    CCalibrationMap map;
    map.m_vScores = {0.0, 2.0};
    map.m_vProbabilities = {0.2, 0.6};
    const std::string strOld = "Protein\tPeptide\tStart\tEnd\tCleavageProbability\tScore\tRank\n"
                               "P1\tAAAK\t1\t4\t0.5\t1.5\t1\n"
                               "P1\tCCK\t5\t7\t0.5\t-1\t2\n";
    EXPECT_EQ(FormatPredictionTable({first, second}, 0), strOld);
    const CCalibrationMap none;
    EXPECT_EQ(FormatPredictionTable({first, second}, 0, &none), strOld);
    // 1.5 is three quarters of the way from 0 to 2: 0.2 + 0.75 * 0.4 = 0.5; -1 is below the first knot.
    EXPECT_EQ(FormatPredictionTable({first, second}, 0, &map),
              "Protein\tPeptide\tStart\tEnd\tCleavageProbability\tScore\tRank\tProbability\n"
              "P1\tAAAK\t1\t4\t0.5\t1.5\t1\t0.5\n"
              "P1\tCCK\t5\t7\t0.5\t-1\t2\t0.2\n");
    EXPECT_EQ(FormatPredictionTable({first, second}, 1, &map),
              "Protein\tPeptide\tStart\tEnd\tCleavageProbability\tScore\tRank\tProbability\n"
              "P1\tAAAK\t1\t4\t0.5\t1.5\t1\t0.5\n");
}
