// TrainCleavageModel end to end, and the pieces of training it rests on: the ROC AUC, the
// stratified cross-validation and the logistic regression on a set whose best weights are obvious.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "results/CleavageModelFile.h"
#include "cleavage/predictor/CleavageTrainSet.h"
#include "cleavage/predictor/CleavageTrainer.h"
#include "cleavage/predictor/SitePredictor.h"
#include "tests/TestSupport.h"
#include "tests/reference/DenseCleavage.h"
#include "tests/ObviousCleavageSets.h"

using namespace testsupport;
using namespace obvioussets;

namespace {

CCleavageTrainSet ReadSet(const std::string& strText)
{
    std::istringstream iss(strText);
    CCleavageTrainSet trainSet;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in
    // a function that returns one. If the reader throws, the failure is recorded and the caller
    // gets an empty set, so callers that depend on the content check the counts.
    EXPECT_NO_THROW(trainSet = ReadCleavageTrainSet(iss, "set"));
    return trainSet;
}

} // namespace

TEST(CleavageTraining, RocAUCByHand)
{
    // Of the four positive-negative pairs, 0.8 > 0.1, 0.8 > 0.4, 0.35 > 0.1 are ordered right and
    // 0.35 < 0.4 wrong: 3/4. Ties count half.
    EXPECT_DOUBLE_EQ(RocAuc({0.1, 0.4, 0.35, 0.8}, {0, 0, 1, 1}), 0.75);
    // The positive 0.5 ties with one negative and beats the other: (0.5 + 1) / 2 = 0.75.
    EXPECT_DOUBLE_EQ(RocAuc({0.5, 0.5, 0.2}, {1, 0, 0}), 0.75);
    EXPECT_DOUBLE_EQ(RocAuc({3, 2, 1}, {0, 1, 1}), 0.0);
    // Without a negative there is no pair to rank, so the result is NaN. It needs isnan, since NaN
    // compares unequal even to itself.
    EXPECT_TRUE(std::isnan(RocAuc({0.2, 0.3}, {1, 1})));
}

TEST(CleavageTraining, TheLetterThatAlwaysMeansCutGetsTheWeight)
{
    const CCleavageTrainSet trainSet = ReadSet(ObviousTrainingSet());
    ASSERT_EQ(trainSet.m_iPositiveNum, 21u);
    ASSERT_EQ(trainSet.m_iNegativeNum, 420u);
    CCleavageModel model;
    // The 0.5 is not a measured AUC. It is handed in to be carried by the model, and the check
    // further down expects it back unchanged, as it does the cost 1.0.
    ASSERT_NO_THROW(model = TrainCleavageModel(trainSet, 1.0, 0.5));

    const int iD = 84 + kLetterD;
    for (int i = 0; i < 168; ++i) {
        if (i != iD) {
            // The margin holds against the weights that stay at 0 as well, so the weight of D
            // itself must exceed 3.
            EXPECT_GT(model.m_vWeights[iD], model.m_vWeights[i] + 3.0) << "weight " << i;
        }
    }
    // The other letters after the site all mean "not cut" alike, and the letters before the site
    // carry no information: equal weights within each group.
    for (int iLetter = 0; iLetter < 21; ++iLetter) {
        // Each group is compared with its letter A, index 0 or 84. In block 4 this works because A
        // there means "not cut", like the other letters except D.
        EXPECT_NEAR(model.m_vWeights[iLetter], model.m_vWeights[0], 1e-3) << "block 0 letter " << iLetter;
        if (iLetter != kLetterD) {
            EXPECT_NEAR(model.m_vWeights[84 + iLetter], model.m_vWeights[84], 1e-3) << "block 4 letter " << iLetter;
            EXPECT_LT(model.m_vWeights[84 + iLetter], 0.0);
        }
    }
    // Letters never seen keep weight 0 (the regularisation pulls them there).
    EXPECT_EQ(model.m_vWeights[21 + 5], 0.0);
    EXPECT_EQ(model.m_dCost, 1.0);
    EXPECT_EQ(model.m_dTrainPositives, 21.0);
    EXPECT_EQ(model.m_dTrainNegatives, 420.0);
    EXPECT_EQ(model.m_dCrossValidatedAUC, 0.5);

    // Every site is on the right side of one half.
    for (size_t k = 0; k < trainSet.SiteNum(); ++k) {
        // The score is the weighted sum plus the bias, before the logistic function. That function
        // maps 0 to one half, so the sign of the score tells the side.
        const double dScore = CleavageScore(trainSet, k, model.m_vWeights, model.m_dBias);
        EXPECT_EQ(dScore > 0.0, trainSet.m_vLabels[k] == 1) << "site " << k;
    }
}

TEST(CleavageTraining, CrossValidationIsStratifiedAndRepeatable)
{
    const CCleavageTrainSet obvious = ReadSet(ObviousTrainingSet());
    CCrossValidation validation;
    std::string strError;
    // The arguments after the set are the cost C, the number of folds and the seed. The outcome
    // comes back in validation, or as a text in strError when the call returns false.
    ASSERT_TRUE(CrossValidateCleavageModel(obvious, 1.0, 5, 0, validation, strError)) << strError;
    // Stratified: each fold holds 4 or 5 of the 21 cleavage sites, so every fold has an AUC, and
    // the held-out D sites are always ranked first.
    ASSERT_EQ(validation.m_vFoldAUC.size(), 5u);
    for (double dAUC : validation.m_vFoldAUC) {
        // An AUC depends only on the order of the scores, so a perfect ranking gives exactly 1 and
        // needs no tolerance.
        EXPECT_EQ(dAUC, 1.0);
    }
    EXPECT_EQ(validation.m_dMeanAUC, 1.0);

    // A noisy set: the same seed gives the same folds and AUCs, a proper AUC between 0.5 and 1.
    std::string strNoisy;
    // A small generator in unsigned arithmetic, which wraps instead of overflowing. The fixed
    // start makes the noisy set the same on each run, so the bounds on its AUC cannot fail by
    // chance.
    unsigned iState = 12345;
    for (int k = 0; k < 600; ++k) {
        iState = iState * 1103515245u + 12345u;
        const int iAfter = static_cast<int>((iState >> 16) % 21);
        iState = iState * 1103515245u + 12345u;
        const bool bFlip = (iState >> 16) % 4 == 0;
        // Letters 0 to 9 after the site mean label 1, and a flip, drawn about once in four,
        // reverses that: letter 3 gives 1, flipped 0. The letter is thus informative but not
        // decisive, which keeps the AUC clear of both one half and 1. The block-0 letter only
        // cycles through 0, 7 and 14.
        strNoisy += Line({(k * 7) % 21, 84 + iAfter}, (iAfter < 10) != bFlip ? 1 : 0);
    }
    const CCleavageTrainSet noisy = ReadSet(strNoisy);
    CCrossValidation first;
    CCrossValidation second;
    ASSERT_TRUE(CrossValidateCleavageModel(noisy, 1.0, 5, 0, first, strError)) << strError;
    ASSERT_TRUE(CrossValidateCleavageModel(noisy, 1.0, 5, 0, second, strError)) << strError;
    EXPECT_EQ(first.m_vFoldAUC, second.m_vFoldAUC);
    EXPECT_GT(first.m_dMeanAUC, 0.6);
    EXPECT_LT(first.m_dMeanAUC, 0.95);

    // Two sites of label 1 but one of label 0: the smaller class decides, and it cannot fill two
    // folds.
    EXPECT_FALSE(CrossValidateCleavageModel(ReadSet(Line({}, 1) + Line({}, 1) + Line({}, 0)), 1.0, 2, 0, first, strError));
    EXPECT_EQ(strError, "cross-validation with 2 folds needs at least 2 sites of each class");
}
