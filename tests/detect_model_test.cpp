// The detectability model's parts: the ranking figures on a hand-worked table, the protein-grouped
// folds (no protein on both sides, across runs too), the model file round trip, the score table and
// the joins of the run's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <limits>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "common/FastDouble.h"
#include "common/Text.h"
#include "detectability/model/CrossValidation.h"
#include "detectability/model/DetectabilityModel.h"
#include "detectability/model/GroupedFolds.h"
#include "detectability/model/Metrics.h"
#include "results/DetectabilityTableReader.h"
#include "detectability/model/ScoreTable.h"
#include "features/FeatureNames.h"
#include "tests/LearnableRows.h"
#include "tests/SyntheticDetectabilityRun.h"
#include "tests/TestSupport.h"

using namespace testsupport;

namespace {

// Seven peptides of three proteins (A = 0, B = 1, C = 2):
//   score 0.9 A identified, 0.8 A, 0.7 B identified, 0.7 B, 0.4 C, 0.2 A identified, 0.1 C.
const std::vector<double> kScores = {0.9, 0.8, 0.7, 0.7, 0.4, 0.2, 0.1};
const std::vector<unsigned char> kLabels = {1, 0, 1, 0, 0, 1, 0};
const std::vector<int> kGroups = {0, 0, 1, 1, 2, 0, 2};

} // namespace

TEST(DetectabilityMetrics, HandWorkedTable)
{
    // ROC AUC: 0.9 beats the 4 negatives, 0.7 beats 0.4 and 0.1 and ties 0.7 (2.5), 0.2 beats 0.1:
    // 7.5 of 12 pairs.
    EXPECT_DOUBLE_EQ(RocAuc(kScores, kLabels), 7.5 / 12.0);
    // Average precision: thresholds 0.9 (recall 1/3, precision 1), the tied 0.7 block (recall 2/3,
    // precision 2/4), 0.2 (recall 1, precision 3/6): (1 + 1/2 + 1/2) / 3.
    EXPECT_DOUBLE_EQ(AveragePrecision(kScores, kLabels), 2.0 / 3.0);
    // Top-1: A's best (0.9) is identified; B's best is a tie of one identified and one not (1/2);
    // C has no identified peptide and does not count.
    EXPECT_DOUBLE_EQ(TopPrecision(kScores, kLabels, kGroups, 3, 1), 0.75);
    // Top-3: A's three hold two identified (2/3); B has two peptides, one identified (1/2).
    EXPECT_DOUBLE_EQ(TopPrecision(kScores, kLabels, kGroups, 3, 3), (2.0 / 3.0 + 0.5) / 2.0);
    const CRankingFigures figures = MeasureRanking(kScores, kLabels, kGroups, 3);
    EXPECT_DOUBLE_EQ(figures.m_dRocAuc, 7.5 / 12.0);
    EXPECT_DOUBLE_EQ(figures.m_dTop3Precision, (2.0 / 3.0 + 0.5) / 2.0);
}

TEST(DetectabilityMetrics, NdcgWithinProteins)
{
    // A: identified peptides at ranks 1 and 3 gain 1 + 1/log2(4) = 1.5 of the best order's
    // 1 + 1/log2(3). B: the identified peptide is tied with the other for ranks 1 and 2, so it gains
    // their mean discount (1 + 1/log2(3)) / 2 of the best 1. C has no identified peptide.
    const double dThird = 1.0 / std::log2(3.0);
    EXPECT_NEAR(MeanNdcg(kScores, kLabels, kGroups, 3), (1.5 / (1.0 + dThird) + (1.0 + dThird) / 2.0) / 2.0, 1e-12);
    // The best order within every protein scores 1 whatever the order across proteins.
    EXPECT_DOUBLE_EQ(MeanNdcg({0.1, 0.05, 0.9, 0.2}, {1, 0, 1, 0}, {0, 0, 1, 1}, 2), 1.0);
    EXPECT_TRUE(std::isnan(MeanNdcg({0.1, 0.2}, {0, 0}, {0, 1}, 2)));
}

TEST(DetectabilityMetrics, TuningCriterionServesTheObjective)
{
    // Three proteins: 0 and 1 with one identified peptide each, 2 with four never identified ones.
    const std::vector<unsigned char> vLabels = {1, 0, 1, 0, 0, 0, 0, 0};
    const std::vector<int> vQueries = {0, 0, 1, 1, 2, 2, 2, 2};
    // Within: each protein's identified peptide first, but protein 1's below protein 2's peptides
    // (ROC AUC 7/12, PR AUC (1 + 2/7) / 2, NDCG 1, top-1 1).
    const std::vector<double> vWithin = {0.9, 0.8, 0.2, 0.1, 0.7, 0.6, 0.5, 0.4};
    // Across: each identified peptide second in its protein, both above protein 2
    // (ROC AUC 9/12, PR AUC 1/2, NDCG 1/log2(3), top-1 0).
    const std::vector<double> vAcross = {0.8, 0.9, 0.7, 0.75, 0.1, 0.09, 0.08, 0.07};
    struct CCase {
        bool m_bRanking;
        double m_dWithin;
        double m_dAcross;
    };
    for (const CCase& c :
         {CCase{true, 2.0, 1.0 / std::log2(3.0)}, CCase{false, 7.0 / 12.0 + (1.0 + 2.0 / 7.0) / 2.0, 9.0 / 12.0 + 0.5}}) {
        SCOPED_TRACE(c.m_bRanking ? "ranking" : "binary");
        EXPECT_NEAR(TuningCriterion(vWithin, vLabels, vQueries, 3, c.m_bRanking), c.m_dWithin, 1e-12);
        EXPECT_NEAR(TuningCriterion(vAcross, vLabels, vQueries, 3, c.m_bRanking), c.m_dAcross, 1e-12);
    }
}

TEST(DetectabilityMetrics, TiesAndMissingClasses)
{
    const std::vector<double> vFlat = {0.5, 0.5, 0.5, 0.5};
    const std::vector<unsigned char> vMixed = {1, 0, 0, 0};
    // A constant score ranks nothing: AUC 1/2, precision at the one threshold 1/4, and the top-1 of a
    // protein with one identified peptide among four tied ones is 1/4, whatever the row order.
    EXPECT_DOUBLE_EQ(RocAuc(vFlat, vMixed), 0.5);
    EXPECT_DOUBLE_EQ(AveragePrecision(vFlat, vMixed), 0.25);
    EXPECT_DOUBLE_EQ(TopPrecision(vFlat, vMixed, {0, 0, 0, 0}, 1, 1), 0.25);
    EXPECT_DOUBLE_EQ(TopPrecision(vFlat, {0, 0, 0, 1}, {0, 0, 0, 0}, 1, 1), 0.25);
    // Without one of the classes there is nothing to measure.
    EXPECT_TRUE(std::isnan(RocAuc({0.1, 0.2}, {1, 1})));
    EXPECT_TRUE(std::isnan(AveragePrecision({0.1, 0.2}, {0, 0})));
    EXPECT_TRUE(std::isnan(TopPrecision({0.1, 0.2}, {0, 0}, {0, 1}, 2, 1)));
}

TEST(DetectabilityFolds, DealingIsSeededBalancedAndComplete)
{
    const std::vector<size_t> vRows = {10, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const std::vector<int> vFolds = DealGroupsToFolds(vRows, 2, 7);
    EXPECT_EQ(vFolds, DealGroupsToFolds(vRows, 2, 7));
    size_t aiFoldRows[2] = {0, 0};
    for (size_t g = 0; g < vRows.size(); ++g) {
        ASSERT_TRUE(vFolds[g] == 0 || vFolds[g] == 1);
        aiFoldRows[vFolds[g]] += vRows[g];
    }
    // The big group fills one fold; the ten small ones go to the other until it catches up.
    EXPECT_EQ(aiFoldRows[0] + aiFoldRows[1], 20u);
    EXPECT_LE(std::max(aiFoldRows[0], aiFoldRows[1]) - std::min(aiFoldRows[0], aiFoldRows[1]), 2u);
    // Another seed deals the small groups differently.
    std::set<std::vector<int>> setDeals;
    for (std::uint32_t iSeed = 0; iSeed < 5; ++iSeed) {
        setDeals.insert(DealGroupsToFolds(vRows, 2, iSeed));
    }
    EXPECT_GT(setDeals.size(), 1u);
}

TEST(DetectabilityFolds, JoinedAccessionsShareAGroup)
{
    CProteinGroups groups;
    groups.Add("P1");
    groups.Add("P2");
    groups.Add("P3");
    groups.Join("P3", "P1");
    groups.Join("P4", "P3");
    const std::vector<int> vGroups = groups.GroupOfProteins();
    ASSERT_EQ(vGroups.size(), 4u);
    EXPECT_EQ(vGroups, (std::vector<int>{0, 1, 0, 0}));
}

namespace {

// A run held in memory: proteins with four digested peptides each (two identified), training rows
// for the identified ones and one drawn peptide per protein. Column 10 carries the peptide number.
CDetectabilityRun MemoryRun(const std::string& strName, const std::vector<std::string>& vProteins)
{
    CDetectabilityRun run;
    run.m_strDirectory = strName;
    for (const std::string& strProtein : vProteins) {
        for (int j = 0; j < 4; ++j) {
            const std::string strPeptide = strProtein + "PEP" + std::to_string(j) + "K";
            std::vector<float> vRow(CFeatureMatrix::kColumnNum, 0.0f);
            vRow[0] = static_cast<float>(strPeptide.size());
            vRow[10] = static_cast<float>(j);
            vRow[587] = 0.5f;
            run.m_testRows.m_vValues.insert(run.m_testRows.m_vValues.end(), vRow.begin(), vRow.end());
            run.m_vTestLabels.push_back(j < 2 ? 1 : 0);
            run.m_vTestPeptides.push_back(strPeptide);
            run.m_vTestProteins.push_back(strProtein);
            if (j != 2) {
                run.m_trainRows.m_vValues.insert(run.m_trainRows.m_vValues.end(), vRow.begin(), vRow.end());
                run.m_vTrainLabels.push_back(j < 2 ? 1 : 0);
                run.m_vTrainPeptides.push_back(strPeptide);
                run.m_vTrainProteins.push_back(strProtein);
                run.m_vTrainLinkedProteins.push_back("");
            }
        }
    }
    return run;
}

} // namespace

TEST(DetectabilityFolds, NoProteinOnBothSidesOfAFoldAcrossRuns)
{
    // Run A holds P0..P9, run B P5..P14: the same accessions in two runs. In run A, the identified
    // peptide of P0 was given by the digestion to P20 (a protein of run B): a training row of two
    // accessions. A split that numbered proteins per run, or ignored the link, would put one of them
    // on both sides of some fold for some seed.
    std::vector<std::string> vA;
    std::vector<std::string> vB;
    for (int i = 0; i < 10; ++i) {
        vA.push_back("P" + std::to_string(i));
        vB.push_back("P" + std::to_string(i + 5));
    }
    vB.push_back("P20");
    for (std::uint32_t iSeed = 0; iSeed < 6; ++iSeed) {
        std::vector<CDetectabilityRun> vRuns = {MemoryRun("A", vA), MemoryRun("B", vB)};
        vRuns[0].m_vTrainLinkedProteins[0] = "P20";
        // The accessions of every row, kept before pooling takes the rows.
        std::vector<std::set<std::string>> vTrainAccessions;
        std::vector<std::string> vTestAccessions;
        for (const CDetectabilityRun& run : vRuns) {
            for (size_t i = 0; i < run.m_vTrainProteins.size(); ++i) {
                std::set<std::string> setNames = {run.m_vTrainProteins[i]};
                if (!run.m_vTrainLinkedProteins[i].empty()) {
                    setNames.insert(run.m_vTrainLinkedProteins[i]);
                }
                vTrainAccessions.push_back(setNames);
            }
            vTestAccessions.insert(vTestAccessions.end(), run.m_vTestProteins.begin(), run.m_vTestProteins.end());
        }
        const CPooledRuns pooled = PoolRuns(vRuns);
        CTrainOptions options;
        options.m_iFolds = 4;
        options.m_iSeed = iSeed;
        options.m_bTune = false;
        options.m_boost.m_iRounds = 3;
        options.m_iThreads = 1;
        const CCrossValidationResult result = CrossValidate(pooled, options);
        for (int f = 0; f < options.m_iFolds; ++f) {
            std::set<std::string> setHeldOut;
            for (size_t i = 0; i < pooled.m_vTestGroups.size(); ++i) {
                if (result.m_vFoldOfGroup[static_cast<size_t>(pooled.m_vTestGroups[i])] == f) {
                    setHeldOut.insert(vTestAccessions[i]);
                }
            }
            for (size_t i = 0; i < pooled.m_vTrainGroups.size(); ++i) {
                if (result.m_vFoldOfGroup[static_cast<size_t>(pooled.m_vTrainGroups[i])] == f) {
                    continue; // held out with its fold
                }
                for (const std::string& strAccession : vTrainAccessions[i]) {
                    EXPECT_EQ(setHeldOut.count(strAccession), 0u)
                        << strAccession << " trains and is scored in fold " << f << ", seed " << iSeed;
                }
            }
        }
    }
}

TEST(DetectabilityFolds, LeaveOneRunOutKeepsTheHeldOutRunsProteinsOutOfTraining)
{
    // Runs A (P0..P5) and B (P3..P8) share P3..P5; only P6..P8 of B may train the model for A. With
    // the digest training set, SelectTrainingRows shows which rows those are.
    std::vector<std::string> vA;
    std::vector<std::string> vB;
    for (int i = 0; i < 6; ++i) {
        vA.push_back("P" + std::to_string(i));
        vB.push_back("P" + std::to_string(i + 3));
    }
    std::vector<CDetectabilityRun> vRuns = {MemoryRun("A", vA), MemoryRun("B", vB)};
    const CPooledRuns pooled = PoolRuns(vRuns);
    std::vector<bool> vAllowed(pooled.m_iGroupNum, true);
    for (size_t i = 0; i < pooled.m_vTestRuns.size(); ++i) {
        if (pooled.m_vTestRuns[i] == 0) {
            vAllowed[static_cast<size_t>(pooled.m_vTestGroups[i])] = false;
        }
    }
    CFeatureMatrix rows;
    std::vector<unsigned char> vLabels;
    std::vector<int> vGroups;
    SelectTrainingRows(pooled, ETrainingSet::Digest, vAllowed, rows, vLabels, vGroups);
    EXPECT_EQ(rows.RowNum(), 3u * 4u);

    CTrainOptions options;
    options.m_bTune = false;
    options.m_boost.m_iRounds = 3;
    options.m_iThreads = 1;
    const std::vector<CComparedFigures> vFigures = LeaveOneRunOut(pooled, options);
    ASSERT_EQ(vFigures.size(), 2u);
    // The cleavage column is 0.5 everywhere: its baseline ranks nothing.
    EXPECT_DOUBLE_EQ(vFigures[0].m_cleavage.m_dRocAuc, 0.5);
}

TEST(DetectabilityModelFile, TreesReloadAndScoreIdentically)
{
    CFeatureMatrix rows;
    std::vector<unsigned char> vLabels;
    LearnableRows(rows, vLabels, 60);
    CBoostSettings settings;
    settings.m_iRounds = 30;
    settings.m_dColumnSample = 1.0;
    settings.m_iThreads = 1;
    CDetectabilityModel model = CDetectabilityModel::TrainBoosted(rows, vLabels, settings);
    model.SetFeatureNames(DetectabilityValueNames(std::vector<std::string>()));
    model.SetAttribute("min_peptide_length", "7");
    const std::vector<double> vScores = model.Predict(rows);
    EXPECT_DOUBLE_EQ(RocAuc(vScores, vLabels), 1.0);
    // Fewer trees give other scores: the round limit is honoured.
    EXPECT_NE(model.Predict(rows, 1), vScores);

    CTempDir dir;
    model.Save(dir.File("model.json"));
    const CDetectabilityModel loaded = CDetectabilityModel::Load(dir.File("model.json"), 2);
    EXPECT_EQ(loaded.Predict(rows), vScores);
    EXPECT_EQ(loaded.Attribute("min_peptide_length"), "7");
    EXPECT_EQ(loaded.Attribute("no_such_attribute"), "");
    // The file is XGBoost's JSON model with the column names.
    const std::string strJson = ReadFile(dir.File("model.json"));
    EXPECT_NE(strJson.find("\"feature_names\":[\"peptide_length\",\"peptide_inner_KR_count\",\"peptide_average_mass\","
                           "\"peptide_fraction_A\""),
              std::string::npos);
    EXPECT_NE(strJson.find("\"cleavage_probability\"]"), std::string::npos);
}

// A loaded model names the columns it reads: a single split can only be on column 10, the one column
// that tells the labels apart; a score does not move when any other column does. Trees score from
// several threads at once exactly as from one.
TEST(DetectabilityModelFile, ALoadedModelNamesTheColumnsItReadsAndScoresFromSeveralThreads)
{
    CFeatureMatrix rows;
    std::vector<unsigned char> vLabels;
    LearnableRows(rows, vLabels, 60);
    CBoostSettings settings;
    settings.m_iRounds = 1;
    settings.m_iMaxDepth = 1;
    settings.m_dColumnSample = 1.0;
    settings.m_dSubsample = 1.0;
    settings.m_iThreads = 1;
    const CDetectabilityModel stump = CDetectabilityModel::TrainBoosted(rows, vLabels, settings);
    // Not loaded from a file: no list, every column counts as read.
    EXPECT_TRUE(stump.ReadColumns().empty());
    const CDetectabilityModel loadedStump = CDetectabilityModel::FromJson(stump.ToJson(), 1);
    std::vector<unsigned char> vOnlyTen(CFeatureMatrix::kColumnNum, 0);
    vOnlyTen[10] = 1;
    EXPECT_EQ(loadedStump.ReadColumns(), vOnlyTen);
    // Its one split tells 0 and 1 (labelled 1) from 2 and 3: a value above 1, at most 2.
    ASSERT_EQ(loadedStump.SplitValues().size(), CFeatureMatrix::kColumnNum);
    for (size_t j = 0; j < CFeatureMatrix::kColumnNum; ++j) {
        if (j == 10) {
            ASSERT_EQ(loadedStump.SplitValues()[j].size(), 1u);
            EXPECT_GT(loadedStump.SplitValues()[j][0], 1.0f);
            EXPECT_LE(loadedStump.SplitValues()[j][0], 2.0f);
        } else {
            EXPECT_TRUE(loadedStump.SplitValues()[j].empty()) << "column " << j;
        }
    }

    // More trees may also split the other two varying columns (0 and 587), never a constant one.
    settings.m_iRounds = 30;
    settings.m_iMaxDepth = 3;
    const CDetectabilityModel trees = CDetectabilityModel::FromJson(CDetectabilityModel::TrainBoosted(rows, vLabels, settings).ToJson(), 1);
    const std::vector<unsigned char>& vRead = trees.ReadColumns();
    ASSERT_EQ(vRead.size(), CFeatureMatrix::kColumnNum);
    EXPECT_EQ(vRead[10], 1);
    for (size_t j = 0; j < vRead.size(); ++j) {
        if (j != 0 && j != 10 && j != 587) {
            EXPECT_EQ(vRead[j], 0) << "column " << j;
        }
    }
    const std::vector<double> vScores = trees.Predict(rows);
    CFeatureMatrix changed = rows;
    for (size_t i = 0; i < changed.RowNum(); ++i) {
        for (size_t j = 0; j < vRead.size(); ++j) {
            if (!vRead[j]) {
                changed.m_vValues[i * CFeatureMatrix::kColumnNum + j] = 1e9f;
            }
        }
    }
    EXPECT_EQ(trees.Predict(changed), vScores);

    // Four threads scoring blocks of rows side by side, each many times, get the one thread's scores.
    std::vector<std::vector<double>> vThreadScores(4);
    std::vector<std::thread> vThreads;
    for (size_t t = 0; t < vThreadScores.size(); ++t) {
        vThreads.emplace_back([&, t] {
            for (int iRepeat = 0; iRepeat < 200; ++iRepeat) {
                const std::vector<double> vGot = trees.Predict(t % 2 == 0 ? rows : changed);
                if (iRepeat == 0 || vGot != vScores) {
                    vThreadScores[t] = vGot;
                }
            }
        });
    }
    for (std::thread& thread : vThreads) {
        thread.join();
    }
    for (const std::vector<double>& vGot : vThreadScores) {
        EXPECT_EQ(vGot, vScores);
    }

    // A linear model reads every column and has no splits.
    const CDetectabilityModel linear =
        CDetectabilityModel::FromJson(CDetectabilityModel::TrainLogistic(rows, vLabels, 1.0, 1).ToJson(), 1);
    EXPECT_EQ(linear.ReadColumns(), std::vector<unsigned char>(CFeatureMatrix::kColumnNum, 1));
    EXPECT_TRUE(linear.SplitValues().empty());
}

// A value is served unrounded only when no split can tell its two forms apart. 4/15 is written
// 0.266667; against a split at that float the unrounded value goes one way and the written one the
// other, so it must be rounded; far from the split it need not be. Then many values of every
// magnitude against splits placed at, and a float step beside, their own written forms: whenever
// the rounding is skipped, every split compares both forms alike.
TEST(DetectabilityModelFile, RoundingIsSkippedOnlyWhereNoSplitCanTellTheFormsApart)
{
    const double dFraction = 4.0 / 15.0;
    const std::vector<float> vSplit = {0.266667f};
    ASSERT_NE(static_cast<float>(dFraction) < vSplit[0], static_cast<float>(RoundAsWrittenFast(dFraction)) < vSplit[0]);
    EXPECT_TRUE(RoundingCanMatter(dFraction, vSplit));
    EXPECT_FALSE(RoundingCanMatter(0.3, vSplit));
    EXPECT_FALSE(RoundingCanMatter(dFraction, {}));
    EXPECT_FALSE(RoundingCanMatter(0.0, vSplit));
    EXPECT_FALSE(RoundingCanMatter(std::numeric_limits<double>::quiet_NaN(), vSplit));
    EXPECT_FALSE(RoundingCanMatter(-std::numeric_limits<double>::infinity(), vSplit));

    std::mt19937_64 generator(11);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    int iSkipped = 0;
    for (int i = 0; i < 20000; ++i) {
        const double d = (i % 2 == 0 ? 1.0 : -1.0) * mantissa(generator) * std::pow(10.0, exponent(generator));
        const float fWritten = static_cast<float>(RoundAsWrittenFast(d));
        const float fComputed = static_cast<float>(d);
        // Splits near this value (every few values) or near another one.
        const double dNear = i % 3 == 0 ? d : d * 1.001;
        const float fNear = static_cast<float>(RoundAsWrittenFast(dNear));
        std::vector<float> vSplits = {fNear, std::nextafter(fNear, 0.0f), std::nextafter(fNear, 1e30f),
                                      static_cast<float>(dNear)};
        std::sort(vSplits.begin(), vSplits.end());
        if (RoundingCanMatter(d, vSplits)) {
            continue;
        }
        ++iSkipped;
        for (const float fSplit : vSplits) {
            EXPECT_EQ(fComputed < fSplit, fWritten < fSplit) << d << " against " << fSplit;
        }
    }
    // The values with far splits are skipped: the check is not vacuous.
    EXPECT_GT(iSkipped, 10000);
}

TEST(DetectabilityModelFile, LogisticModelIsALinearBoosterOfTheRawValues)
{
    CFeatureMatrix rows;
    std::vector<unsigned char> vLabels;
    LearnableRows(rows, vLabels, 60);
    const CDetectabilityModel model = CDetectabilityModel::TrainLogistic(rows, vLabels, 1.0, 1);
    const std::vector<double> vScores = model.Predict(rows);
    EXPECT_DOUBLE_EQ(RocAuc(vScores, vLabels), 1.0);

    // The stored weights (one per column, then the bias) give the same probabilities by hand.
    const std::string strJson = model.ToJson();
    const size_t iStart = strJson.find("\"weights\":[");
    ASSERT_NE(iStart, std::string::npos);
    const size_t iEnd = strJson.find(']', iStart);
    std::vector<double> vWeights;
    for (const std::string& strValue : SplitString(strJson.substr(iStart + 11, iEnd - iStart - 11), ',')) {
        vWeights.push_back(std::stod(strValue));
    }
    ASSERT_EQ(vWeights.size(), CFeatureMatrix::kColumnNum + 1);
    EXPECT_LT(vWeights[10], 0.0); // low values of column 10 are the detected ones
    for (size_t i = 0; i < rows.RowNum(); ++i) {
        double dMargin = vWeights.back();
        for (size_t j = 0; j < CFeatureMatrix::kColumnNum; ++j) {
            dMargin += vWeights[j] * rows.Row(i)[j];
        }
        EXPECT_NEAR(vScores[i], 1.0 / (1.0 + std::exp(-dMargin)), 1e-5) << "row " << i;
    }
    const CDetectabilityModel loaded = CDetectabilityModel::FromJson(strJson, 1);
    EXPECT_EQ(loaded.Predict(rows), vScores);
}

TEST(DetectabilityModelFile, ANonModelFileIsRejected)
{
    CTempDir dir;
    WriteFile(dir.File("model.json"), "{\"not\": \"a model\"}");
    EXPECT_THROW(CDetectabilityModel::Load(dir.File("model.json"), 1), CDetectabilityError);
    EXPECT_THROW(CDetectabilityModel::Load(dir.File("missing.json"), 1), CDetectabilityError);
}

namespace {

// The names model files of earlier versions recorded, one a column.
std::vector<std::string> EarlierVersionNames()
{
    std::vector<std::string> vNames = {"length", "missed_cleavages", "mass"};
    for (const char* p = "ACDEFGHIKLMNPQRSTVWY"; *p != '\0'; ++p) {
        vNames.push_back(std::string("composition_") + *p);
    }
    for (int r = 1; r <= 544; ++r) {
        vNames.push_back("aaindex_" + std::to_string(r));
    }
    for (const char* pName : {"net_charge",
                              "nonpolar_residues",
                              "polar_residues",
                              "polar_uncharged_residues",
                              "charged_residues",
                              "basic_residues",
                              "uncharged_residues",
                              "fraction_MILKRFYW",
                              "fraction_CPTDNAGS",
                              "mean_residue_mass",
                              "composition_entropy",
                              "window_flexibility",
                              "hydrophobic_moment_100",
                              "hydrophobic_moment_160",
                              "hydrophobic_moment_120",
                              "profile_probability",
                              "profile_score_1",
                              "profile_score_2",
                              "profile_score_3",
                              "profile_score_4",
                              "cleavage_probability"}) {
        vNames.push_back(pName);
    }
    return vNames;
}

} // namespace

TEST(DetectabilityModelFile, ModelsNamingTheirColumnsInEitherVocabularyLoadAndScoreAlike)
{
    CFeatureMatrix rows;
    std::vector<unsigned char> vLabels;
    LearnableRows(rows, vLabels, 60);
    CBoostSettings settings;
    settings.m_iRounds = 10;
    settings.m_iThreads = 1;
    CDetectabilityModel model = CDetectabilityModel::TrainBoosted(rows, vLabels, settings);
    model.SetFeatureNames(DetectabilityValueNames(std::vector<std::string>()));
    const std::vector<double> vScores = model.Predict(rows);
    const nlohmann::json json = nlohmann::json::parse(model.ToJson());

    const std::vector<std::string> vCurrent = DetectabilityValueNames(std::vector<std::string>());
    const std::vector<std::string> vEarlier = EarlierVersionNames();
    ASSERT_EQ(vEarlier.size(), vCurrent.size());
    const std::vector<std::string> vOtherIndexTable =
        DetectabilityValueNames(std::vector<std::string>(CFeatureCalculator::kAAIndexNum, "OTHER0001"));
    std::vector<std::string> vMixed = vEarlier;
    vMixed[1] = vCurrent[1];
    std::vector<std::string> vEarlierIndexName = vCurrent;
    vEarlierIndexName[CFeatureCalculator::kPosAAIndexMeans] = "aaindex_1";
    const std::vector<std::string> vShort(vCurrent.begin(), vCurrent.end() - 1);
    const struct {
        const char* pWhat;
        std::vector<std::string> vNames;
        const char* pProblem; // empty: the model loads
    } aCases[] = {
        {"this version's names", vCurrent, ""},
        {"the names of another index table", vOtherIndexTable, ""},
        {"an earlier version's names", vEarlier, ""},
        {"both vocabularies", vMixed,
         "its feature 2 is \"peptide_inner_KR_count\" where this program computes "
         "\"missed_cleavages\""},
        {"an earlier index name among this version's names", vEarlierIndexName,
         "its feature 24 is \"aaindex_1\" where this program computes \"AAindex_<accession>_mean\""},
        {"a name short", vShort, "its feature 588 is missing where this program computes \"cleavage_probability\""},
    };
    CTempDir dir;
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pWhat);
        nlohmann::json named = json;
        named["learner"]["feature_names"] = c.vNames;
        WriteFile(dir.File("model.json"), named.dump());
        if (std::string(c.pProblem).empty()) {
            const CDetectabilityModel loaded = CDetectabilityModel::Load(dir.File("model.json"), 1);
            EXPECT_EQ(loaded.Predict(rows), vScores);
            continue;
        }
        try {
            CDetectabilityModel::Load(dir.File("model.json"), 1);
            ADD_FAILURE() << "loaded";
        } catch (const CDetectabilityError& e) {
            EXPECT_NE(std::string(e.what()).find(c.pProblem), std::string::npos) << e.what();
        }
    }
}

TEST(DetectabilityScoreTable, RanksWithinProteinAndRun)
{
    // Two runs hold protein P1; each run ranks its own rows. Equal scores keep the row order.
    std::ostringstream oss;
    WriteScoreTable(oss, {"P1", "P1", "P2", "P1", "P1", "P1"}, {"AK", "BK", "CK", "DK", "AK", "EK"}, {1, 0, 0, 1, 1, 0},
                    {1, 0, 0, 0, 1, 0}, {0.2, 0.9, 0.5, 0.2, 0.3, 0.7}, {0, 0, 0, 0, 1, 1});
    EXPECT_EQ(oss.str(), "Protein\tPeptide\tIdentified\tInTrainingSet\tScore\tRank\n"
                         "P1\tAK\t1\t1\t0.2\t2\n"
                         "P1\tBK\t0\t0\t0.9\t1\n"
                         "P2\tCK\t0\t0\t0.5\t1\n"
                         "P1\tDK\t1\t0\t0.2\t3\n"
                         "P1\tAK\t1\t1\t0.3\t2\n"
                         "P1\tEK\t0\t0\t0.7\t1\n");
}

TEST(DetectabilityTableReader, RowsJoinTheirNamesAndProteins)
{
    CTempDir dir;
    WriteSyntheticRun(dir.Str(), 0, 3);
    const CDetectabilityRun run = LoadDetectabilityRun(dir.Str());
    ASSERT_EQ(run.m_vTestLabels.size(), 24u);
    ASSERT_EQ(run.m_vTrainLabels.size(), 12u);
    // Test row 9 is peptide 1 of protein P1: identified, length 7, column 10 = 0.
    EXPECT_EQ(run.m_vTestPeptides[9], SyntheticPeptide(1, 1));
    EXPECT_EQ(run.m_vTestProteins[9], "P1");
    EXPECT_EQ(run.m_vTestLabels[9], 1);
    EXPECT_EQ(run.m_testRows.Row(9)[0], 7.0f);
    EXPECT_EQ(run.m_testRows.Row(9)[10], 0.0f);
    EXPECT_EQ(run.m_testRows.Row(9)[587], 0.9f);
    // Training rows: the nine identified peptides, then peptide 6 of each protein.
    EXPECT_EQ(run.m_vTrainProteins[4], "P1");
    EXPECT_EQ(run.m_vTrainPeptides[10], SyntheticPeptide(1, 6));
    EXPECT_EQ(run.m_vTrainProteins[10], "P1");
    EXPECT_EQ(run.m_vTrainLabels[10], 0);
    EXPECT_EQ(run.m_trainRows.Row(10)[10], 1.0f);
    EXPECT_EQ(run.m_trainRows.Row(10)[587], 0.3f);
    EXPECT_EQ(run.m_iMinLength, 3);
    EXPECT_EQ(run.m_iMaxLength, 30);

    // A run of an older version, whose summary records no length range, gets that of its digested
    // peptides: 6 + j % 3 residues, 6 to 8.
    WriteFile(dir.File("RunSummary.json"), "{\"status\": \"completed\", \"counts\": {}}\n");
    const CDetectabilityRun older = LoadDetectabilityRun(dir.Str());
    EXPECT_EQ(older.m_iMinLength, 6);
    EXPECT_EQ(older.m_iMaxLength, 8);
}

TEST(DetectabilityTableReader, TablesThatDisagreeAreRefused)
{
    struct CCase {
        const char* m_pFile;
        std::string (*m_pChange)(const std::string&);
        const char* m_pMessage;
    };
    const CCase aCases[] = {
        {"PeptidesInTrainSet.txt", [](const std::string& s) { return s.substr(s.find('\n') + 1); }, "holds 12 rows but"},
        {"AllPepCleavageProsUsedInDetectModel.txt", [](const std::string& s) { return s + "EXTRAK\tP9\t0\t0.5\n"; },
         "holds 24 rows but"},
        {"PeptidesInTrainSet.txt", [](const std::string& s) { return "X" + s.substr(0, s.size() - 2) + "1\n"; },
         "labels of"},
        {"DetectTestForAllPeptides.txt", [](const std::string& s) { return s.substr(s.find('\t') + 1); },
         "DetectTestForAllPeptides.txt line 1: the label"},
        {"DetectabilityTrainData.txt", [](const std::string& s) { return "1\tx\t" + s; },
         "DetectabilityTrainData.txt line 1: value 2 is not a number"},
        {"IdentifiedPeptides.txt", [](const std::string&) { return std::string(); }, ""},
    };
    for (const CCase& testCase : aCases) {
        CTempDir dir;
        WriteSyntheticRun(dir.Str(), 0, 3);
        const std::string strPath = dir.File(testCase.m_pFile);
        WriteFile(strPath, testCase.m_pChange(ReadFile(strPath)));
        std::string strMessage;
        try {
            LoadDetectabilityRun(dir.Str());
        } catch (const CDetectabilityError& e) {
            strMessage = e.what();
        }
        if (*testCase.m_pMessage == '\0') {
            // Without the identified peptides' accessions the proteins come from the digestion.
            EXPECT_EQ(strMessage, "") << testCase.m_pFile;
        } else {
            EXPECT_NE(strMessage.find(testCase.m_pMessage), std::string::npos) << testCase.m_pFile << ": " << strMessage;
        }
    }
}

namespace {

// A feature table of iRowNum rows whose values cover the shapes "%.6g" writes (fractions, masses,
// negative and tiny values, exponents, missing values) and a few other writers' forms; row i's label
// is i % 2.
std::string VariedFeatureTable(size_t iRowNum, bool bTestLayout, const char* pLineEnd)
{
    const char* const apValues[] = {"0",
                                    "0.111111",
                                    "980.134",
                                    "-0.391333",
                                    "1e-05",
                                    "1.5e+10",
                                    "-0",
                                    "4.39444",
                                    "nan",
                                    "-nan",
                                    "inf",
                                    "-inf",
                                    "12345678901234567890",
                                    "3e-30",
                                    "7e+25",
                                    ".5",
                                    "2.5E3",
                                    "0.000123456",
                                    "1e-45",
                                    // Whole and fraction digits of every count up to eight, and a point
                                    // without digits after it.
                                    "1088.2",
                                    "-46.3333",
                                    "1234567",
                                    "12345678",
                                    "0.1234567",
                                    "0.12345678",
                                    "1234567.1234567",
                                    "-0.0655556",
                                    "5.",
                                    "7.0000001"};
    std::string strText;
    for (size_t i = 0; i < iRowNum; ++i) {
        for (size_t j = 0; j < CFeatureMatrix::kColumnNum; ++j) {
            strText += apValues[(i * 7 + j) % std::size(apValues)];
            strText += '\t';
        }
        strText += i % 2 == 1 ? "1" : "0";
        strText += bTestLayout ? "\t" : "";
        strText += pLineEnd;
    }
    return strText;
}

// The float a value's text stands for, by the standard library's own parser.
float ReferenceValue(const std::string& strValue)
{
    const bool bMinusNan = strValue == "-nan";
    double d = 0.0;
    std::from_chars(strValue.data() + (bMinusNan ? 1 : 0), strValue.data() + strValue.size(), d);
    return static_cast<float>(d);
}

} // namespace

TEST(DetectabilityTableReader, ParallelReadingGivesTheValuesOfTheStandardParser)
{
    // 600 rows make several chunks of whole lines when read on three threads.
    for (const char* pLineEnd : {"\n", "\r\n"}) {
        const std::string strText = VariedFeatureTable(600, true, pLineEnd);
        CFeatureMatrix single;
        std::vector<unsigned char> vSingleLabels;
        ReadFeatureText(strText.data(), strText.data() + strText.size(), "t", true, 1, &single, vSingleLabels);
        CFeatureMatrix parallel;
        std::vector<unsigned char> vParallelLabels;
        ReadFeatureText(strText.data(), strText.data() + strText.size(), "t", true, 3, &parallel, vParallelLabels);
        ASSERT_EQ(single.RowNum(), 600u);
        ASSERT_EQ(parallel.RowNum(), 600u);
        EXPECT_EQ(vSingleLabels, vParallelLabels);
        EXPECT_EQ(vParallelLabels[599], 1);
        EXPECT_EQ(vParallelLabels[598], 0);
        EXPECT_EQ(std::memcmp(single.m_vValues.data(), parallel.m_vValues.data(), single.m_vValues.size() * sizeof(float)),
                  0);
        // Every value against the standard parser, bit for bit (nan included).
        std::istringstream lines(strText);
        std::string strLine;
        for (size_t i = 0; ReadTextLine(lines, strLine); ++i) {
            const std::vector<std::string> vFields = SplitString(strLine, '\t');
            for (size_t j = 0; j < CFeatureMatrix::kColumnNum; ++j) {
                const float fExpected = ReferenceValue(vFields[j]);
                ASSERT_EQ(std::memcmp(&fExpected, parallel.Row(i) + j, sizeof(float)), 0)
                    << "row " << i << " value " << vFields[j];
            }
        }
    }
}

TEST(DetectabilityTableReader, TheFirstFaultyLineIsNamedWhateverTheThreads)
{
    // Faults on lines 450 and 120 (and an empty line 3 that is skipped): line 120 is reported.
    std::string strText = VariedFeatureTable(500, false, "\n");
    std::vector<size_t> vLineStarts = {0};
    for (size_t i = 0; i < strText.size(); ++i) {
        if (strText[i] == '\n') {
            vLineStarts.push_back(i + 1);
        }
    }
    strText.replace(vLineStarts[449], 1, "x");
    strText.replace(vLineStarts[119] + 2, 0, "abc");
    strText.insert(vLineStarts[2], "\n");
    for (int iThreads : {1, 2, 3}) {
        CFeatureMatrix matrix;
        std::vector<unsigned char> vLabels;
        std::string strMessage;
        try {
            ReadFeatureText(strText.data(), strText.data() + strText.size(), "table.txt", false, iThreads, &matrix, vLabels);
        } catch (const CDetectabilityError& e) {
            strMessage = e.what();
        }
        EXPECT_EQ(strMessage, "table.txt line 121: value 1 is not a number followed by a tab (a row holds 588 values "
                              "and the label).")
            << iThreads << " threads";
    }
}

TEST(DetectabilityTraining, DrawnRowsAreASeededOrderedSubset)
{
    std::vector<size_t> vAll(1000);
    for (size_t i = 0; i < vAll.size(); ++i) {
        vAll[i] = 3 * i;
    }
    std::vector<size_t> vFirst = vAll;
    DrawRows(vFirst, 100, 7);
    ASSERT_EQ(vFirst.size(), 100u);
    EXPECT_TRUE(std::is_sorted(vFirst.begin(), vFirst.end()));
    EXPECT_EQ(std::adjacent_find(vFirst.begin(), vFirst.end()), vFirst.end());
    for (size_t iRow : vFirst) {
        EXPECT_EQ(iRow % 3, 0u);
    }
    std::vector<size_t> vAgain = vAll;
    DrawRows(vAgain, 100, 7);
    EXPECT_EQ(vAgain, vFirst);
    std::vector<size_t> vOtherSeed = vAll;
    DrawRows(vOtherSeed, 100, 8);
    EXPECT_NE(vOtherSeed, vFirst);
    // Both halves of the list are drawn from (a draw that took the first rows would fail this).
    EXPECT_LT(vFirst.front(), 1500u);
    EXPECT_GT(vFirst.back(), 1500u);
    // No cap, or a cap above the count, keeps every row.
    for (size_t iCap : {size_t(0), size_t(1000), size_t(5000)}) {
        std::vector<size_t> vKept = vAll;
        DrawRows(vKept, iCap, 7);
        EXPECT_EQ(vKept, vAll);
    }
}

namespace {

// Runs A (P1, P2) and B (P3, P1) pooled, four digested peptides per protein (MemoryRun).
CPooledRuns TwoRunsSharingP1()
{
    std::vector<CDetectabilityRun> vRuns = {MemoryRun("A", {"P1", "P2"}), MemoryRun("B", {"P3", "P1"})};
    return PoolRuns(vRuns);
}

} // namespace

TEST(DetectabilityQueries, TopKCountsEachProteinWithinItsRun)
{
    // Two runs both hold P1 (run A: P1, P2; run B: P3, P1), four peptides per protein. Scores by hand:
    //   run A, P1: 0.9 identified, 0.8, 0.1, 0.1      run B, P1: 0.95, 0.7 identified, 0.1, 0.1
    // (the other proteins' peptides score 0 and are not identified: they do not count).
    // Per protein within a run: A's P1 best is identified (1), B's P1 best is not (0): top-1 1/2.
    // Top-3: A's P1 holds one identified among 0.9, 0.8, 0.1 and 0.1 (the last place a tie of two,
    // neither identified): 1/3; B's P1 likewise 1/3.
    // Counted per accession over both runs, P1's best would be 0.95 (not identified): top-1 0.
    const CPooledRuns pooled = TwoRunsSharingP1();
    ASSERT_EQ(pooled.m_vTestLabels.size(), 16u);
    EXPECT_EQ(pooled.m_iQueryNum, 4u);
    std::vector<double> vScores(16, 0.0);
    std::vector<unsigned char> vLabels(16, 0);
    // Rows 0-3: run A P1; 4-7: run A P2; 8-11: run B P3; 12-15: run B P1.
    vScores[0] = 0.9;
    vLabels[0] = 1;
    vScores[1] = 0.8;
    vScores[2] = vScores[3] = 0.1;
    vScores[12] = 0.95;
    vScores[13] = 0.7;
    vLabels[13] = 1;
    vScores[14] = vScores[15] = 0.1;
    EXPECT_EQ(pooled.m_vTestQueries[0], pooled.m_vTestQueries[3]);
    EXPECT_NE(pooled.m_vTestQueries[0], pooled.m_vTestQueries[12]);
    EXPECT_EQ(pooled.m_vTestGroups[0], pooled.m_vTestGroups[12]); // one protein group for the folds
    EXPECT_DOUBLE_EQ(TopPrecision(vScores, vLabels, pooled.m_vTestQueries, pooled.m_iQueryNum, 1), 0.5);
    EXPECT_DOUBLE_EQ(TopPrecision(vScores, vLabels, pooled.m_vTestQueries, pooled.m_iQueryNum, 3), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(TopPrecision(vScores, vLabels, pooled.m_vTestGroups, pooled.m_iGroupNum, 1), 0.0);
}

TEST(DetectabilityQueries, RankingGroupsHoldOneProteinOfOneRun)
{
    // Runs A (P0..P5) and B (P3..P8) share P3..P5. The learner's query groups, as XGBoost holds them,
    // must each be the rows of one accession of one run, and no such pair may be split over two
    // groups: for the digest (each protein's rows together) and the run's training rows (the
    // identified peptides of every protein first, then the drawn ones), with and without a draw.
    std::vector<std::string> vA;
    std::vector<std::string> vB;
    for (int i = 0; i < 6; ++i) {
        vA.push_back("P" + std::to_string(i));
        vB.push_back("P" + std::to_string(i + 3));
    }
    std::vector<CDetectabilityRun> vRuns = {MemoryRun("A", vA), MemoryRun("B", vB)};
    const CPooledRuns pooled = PoolRuns(vRuns);
    const std::vector<bool> vAll(pooled.m_iGroupNum, true);
    for (const ETrainingSet set : {ETrainingSet::Digest, ETrainingSet::Run}) {
        for (const size_t iMaxRows : {size_t(0), size_t(30)}) {
            const bool bRun = set == ETrainingSet::Run;
            CFeatureMatrix rows;
            std::vector<unsigned char> vLabels;
            std::vector<int> vGroups;
            std::vector<size_t> vRows;
            std::vector<int> vQueries;
            SelectTrainingRows(pooled, set, vAll, rows, vLabels, vGroups, iMaxRows, 3, &vRows, &vQueries);
            const CLearnerRows learner(rows, &vLabels, 1, 16, nullptr, &vQueries);
            const std::vector<unsigned> vBounds = learner.QueryBoundaries();
            ASSERT_GE(vBounds.size(), 2u);
            EXPECT_EQ(vBounds.back(), rows.RowNum());
            std::set<std::pair<int, std::string>> setSeen;
            for (size_t g = 0; g + 1 < vBounds.size(); ++g) {
                std::set<std::pair<int, std::string>> setInGroup;
                for (unsigned i = vBounds[g]; i < vBounds[g + 1]; ++i) {
                    const size_t iRow = vRows[i];
                    const int iRun = bRun ? pooled.m_vTrainRuns[iRow] : pooled.m_vTestRuns[iRow];
                    const std::string strProtein =
                        bRun ? pooled.m_vTrainPeptides[iRow].substr(0, 2) : pooled.m_vTestProteins[iRow];
                    setInGroup.insert({iRun, strProtein});
                }
                ASSERT_EQ(setInGroup.size(), 1u) << "group " << g << " spans proteins or runs";
                EXPECT_TRUE(setSeen.insert(*setInGroup.begin()).second)
                    << setInGroup.begin()->second << " of run " << setInGroup.begin()->first << " split";
            }
            if (iMaxRows == 0) {
                EXPECT_EQ(setSeen.size(), 12u); // six proteins in each run
            }
        }
    }
}
