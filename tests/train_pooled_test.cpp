// Pooled training of the cleavage model over several training files and peptide tables: identical
// sites stay in one fold, leave-one-out keeps the held-out file's sites out of training, the
// out-of-fold scores file, and the trainer's care with its output paths and option values.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "results/CleavageModelFile.h"
#include "cleavage/predictor/CleavageTrainSet.h"
#include "cleavage/predictor/CleavageTrainer.h"
#include "common/Text.h"
#include "tests/TestSupport.h"
#include "tests/PooledCleavageSites.h"

using namespace testsupport;
using namespace pooledsites;
namespace fs = std::filesystem;

namespace {

} // namespace

TEST(PooledCleavageTraining, IdenticalSitesShareOneFoldAcrossFiles)
{
    const CCleavageTrainSet pooled = PooledAB();
    // 63 sites of A and 20 of B. Pooling keeps the duplicates, hence 21 + 10 = 31 cut sites and 42
    // + 10 = 52 missed ones.
    ASSERT_EQ(pooled.SiteNum(), 83u);
    ASSERT_EQ(pooled.SourceNum(), 2u);
    EXPECT_EQ(pooled.m_iPositiveNum, 31u);
    EXPECT_EQ(pooled.m_iNegativeNum, 52u);
    EXPECT_EQ(pooled.SourceOf(62), 0u);
    EXPECT_EQ(pooled.SourceOf(63), 1u);

    // B's site k (before letter k/2) with D after it is A's site 3 x (k/2).
    const std::vector<size_t> vGroups = IdenticalSiteGroups(pooled);
    for (size_t iBefore = 0; iBefore < 10; ++iBefore) {
        // For iBefore = 4, site 71 of the pool is B's D site and site 12 is A's. The P site after
        // it, 72, shares the letter before the site but must still get a group of its own.
        EXPECT_EQ(vGroups[63 + 2 * iBefore], vGroups[3 * iBefore]) << iBefore;
        EXPECT_NE(vGroups[63 + 2 * iBefore + 1], vGroups[3 * iBefore]) << iBefore;
    }
    // 83 sites less the 10 D sites that B repeats leaves 73 distinct ones.
    EXPECT_EQ(std::set<size_t>(vGroups.begin(), vGroups.end()).size(), 73u);

    // The seed may move the sites between folds but must not part identical ones. If it did, a
    // model would be scored on a site it was trained on and the AUC would come out too high.
    for (std::uint32_t iSeed : {0u, 1u, 7u}) {
        CCrossValidation validation;
        std::string strError;
        ASSERT_TRUE(CrossValidateCleavageModel(pooled, 1.0, 5, iSeed, validation, strError)) << strError;
        ASSERT_EQ(validation.m_vFoldOf.size(), 83u);
        for (size_t iBefore = 0; iBefore < 10; ++iBefore) {
            EXPECT_EQ(validation.m_vFoldOf[63 + 2 * iBefore], validation.m_vFoldOf[3 * iBefore]) << "seed " << iSeed;
        }
        // Stratified over the 21 distinct cut sites and 52 distinct missed ones: each fold holds 4 or 5
        // distinct cut sites.
        std::map<int, std::set<size_t>> mapCutGroups;
        for (size_t k = 0; k < pooled.SiteNum(); ++k) {
            if (pooled.m_vLabels[k] == 1) {
                // Group numbers go into a set so that a site held by both files counts once: the
                // 31 cut sites are 21 groups, and 21 over 5 folds is one fold of 5 and four of 4.
                mapCutGroups[validation.m_vFoldOf[k]].insert(vGroups[k]);
            }
        }
        // A fold without a cut site would have no entry in the map, so this also shows that each
        // fold has one. Without both classes a fold has no ROC AUC.
        ASSERT_EQ(mapCutGroups.size(), 5u);
        for (const auto& [iFold, setGroups] : mapCutGroups) {
            EXPECT_GE(iFold, 1);
            EXPECT_LE(iFold, 5);
            EXPECT_TRUE(setGroups.size() == 4 || setGroups.size() == 5) << setGroups.size();
        }
    }
}

TEST(PooledCleavageTraining, LeaveOneOutTrainsWithoutTheHeldOutSites)
{
    // The transfers come in the order of the sources, entry 0 holding out A and entry 1 holding
    // out B. The class counts are those of the held-out file, while the training count is what
    // remains of the other file once shared sites are removed.
    const std::vector<CSourceTransfer> vTransfers = LeaveOneSourceOut(PooledAB(), 1.0);
    ASSERT_EQ(vTransfers.size(), 2u);
    // Holding out A leaves B's ten P sites (its D sites are A's): one class only, no model.
    EXPECT_EQ(vTransfers[0].m_iPositiveNum, 21u);
    // 63 sites are held out, yet the training count below is 10 and not 20, because B's ten D
    // sites also occur in A.
    EXPECT_EQ(vTransfers[0].m_iNegativeNum, 42u);
    EXPECT_EQ(vTransfers[0].m_iTrainSiteNum, 10u);
    EXPECT_TRUE(std::isnan(vTransfers[0].m_dAUC));
    EXPECT_EQ(vTransfers[0].m_strNote, "the training sites do not hold both classes");
    // Holding out B leaves A without the ten sites B holds: 53. A's rule (D after the site means a
    // cut) ranks every D site of B above its P sites, whose letter A never showed.
    EXPECT_EQ(vTransfers[1].m_iPositiveNum, 10u);
    EXPECT_EQ(vTransfers[1].m_iNegativeNum, 10u);
    // 63 - 10 = 53, of which 11 are cut and 42 missed, so both classes are there and a model can
    // be trained.
    EXPECT_EQ(vTransfers[1].m_iTrainSiteNum, 53u);
    // Exactly 1 is right here: each of the 10 x 10 pairs of a cut and a missed site is ranked
    // correctly, with no tie.
    EXPECT_EQ(vTransfers[1].m_dAUC, 1.0);
}

TEST(DefaultCleavageModel, ShipsAsAModelTheRunLoads)
{
    CCleavageModel model;
    ASSERT_NO_THROW(model = ReadCleavageModel(SourcePath("data/CleavageModel-default.mat")));
    // A proline right after the site blocks trypsin: the most negative weight of the first block
    // after the site.
    const auto itBegin = model.m_vWeights.begin() + 84;
    // The block starts at 4 x 21 = 84, so the distance from itBegin is the letter index itself. P
    // at 13 is weight 97 of the whole vector.
    EXPECT_EQ(std::min_element(itBegin, itBegin + 21) - itBegin, kLetterP);
}

TEST(CleavageCostChoice, KeepsTheCostOfTheBestCrossValidatedAUC)
{
    const CCleavageTrainSet pooled = PooledAB();
    const std::vector<double> vCosts = {0.001, 0.01, 1};
    const CCostChoice choice = ChooseCleavageCost(pooled, vCosts, 5, 0);
    ASSERT_TRUE(choice.m_bValidated);
    ASSERT_EQ(choice.m_vTrials.size(), vCosts.size());
    size_t iBest = 0;
    for (size_t i = 0; i < vCosts.size(); ++i) {
        const CCostTrial& trial = choice.m_vTrials[i];
        // The trials stand in the order of the costs given, which lets index i serve both vectors.
        EXPECT_EQ(trial.m_dCost, vCosts[i]);
        ASSERT_TRUE(trial.m_bDone) << trial.m_strError;
        // Each trial is the cross-validation of that cost alone, with the same folds.
        CCrossValidation alone;
        std::string strError;
        ASSERT_TRUE(CrossValidateCleavageModel(pooled, vCosts[i], 5, 0, alone, strError));
        // Exact equality of doubles is meant: the same pool, cost, folds and seed must repeat the
        // same arithmetic. Costs tried on different folds could not be compared fairly.
        EXPECT_EQ(trial.m_dMeanAUC, alone.m_dMeanAUC);
        // The strict comparison keeps the earlier cost on a tie, the rule that ChooseCleavageCost
        // must share for the check of m_dCost to hold.
        iBest = trial.m_dMeanAUC > choice.m_vTrials[iBest].m_dMeanAUC ? i : iBest;
    }
    EXPECT_EQ(choice.m_dCost, vCosts[iBest]);
    // The validation handed back has to belong to the chosen cost and not to the last one tried,
    // since its folds and AUC describe the model that gets trained.
    EXPECT_EQ(choice.m_validation.m_dMeanAUC, choice.m_vTrials[iBest].m_dMeanAUC);
    EXPECT_EQ(choice.m_validation.m_vFoldOf.size(), pooled.SiteNum());
}

TEST(CleavageCostChoice, WithoutAnyCrossValidationTheFirstCostIsKeptWithTheReason)
{
    // Run B alone has 10 sites of each class: 20 folds cannot be filled.
    const CCleavageTrainSet set = Read(RunB(), "B");
    // The costs are given out of order so that keeping the first (3) cannot be mistaken for
    // keeping the smallest (0.5).
    const CCostChoice choice = ChooseCleavageCost(set, {3, 0.5}, 20, 0);
    EXPECT_FALSE(choice.m_bValidated);
    EXPECT_EQ(choice.m_dCost, 3);
    // A failed first trial does not end the search: the second cost has its entry too, with its
    // own error.
    ASSERT_EQ(choice.m_vTrials.size(), 2u);
    EXPECT_FALSE(choice.m_vTrials[1].m_bDone);
    EXPECT_FALSE(choice.m_strError.empty());
    // The reason lies in the number of folds and not in the cost, so the choice and the trial give
    // the same text.
    EXPECT_EQ(choice.m_strError, choice.m_vTrials[1].m_strError);
    EXPECT_TRUE(choice.m_validation.m_vFoldOf.empty());
}

TEST(CleavageCostChoice, SourcePartsAreThePooledFilesAsRead)
{
    const CCleavageTrainSet pooled = PooledAB();
    const struct {
        size_t iSource;
        std::string strText;
        size_t iPositiveNum;
        size_t iNegativeNum;
    } aCases[] = {
        {0, RunA(), 21, 42},
        {1, RunB(), 10, 10},
    };
    for (const auto& c : aCases) {
        const CCleavageTrainSet part = SourcePart(pooled, c.iSource);
        const CCleavageTrainSet alone = Read(c.strText, "alone");
        EXPECT_EQ(part.m_iPositiveNum, c.iPositiveNum) << c.iSource;
        EXPECT_EQ(part.m_iNegativeNum, c.iNegativeNum) << c.iSource;
        EXPECT_EQ(part.m_vLabels, alone.m_vLabels) << c.iSource;
        // B's rows follow the 63 of A in the pool. Row starts equal to those of B read alone show
        // that the part counts from its own beginning and not from its place in the pool.
        EXPECT_EQ(part.m_vRowStart, alone.m_vRowStart) << c.iSource;
        EXPECT_EQ(part.m_vOnes, alone.m_vOnes) << c.iSource;
        EXPECT_EQ(part.SourceNum(), 1u);
    }
    // The pool has sources 0 and 1, so 2 is one past the end: the answer is an empty set and not
    // an exception.
    EXPECT_EQ(SourcePart(pooled, 2).SiteNum(), 0u);
}
