// The site predictor: probabilities by the logistic formula in sample order, the same sum as a
// full sum in ascending index order, and no value outside [0, 1] whatever the model holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "cleavage/CleavagePrediction.h"
#include "results/CleavageModelFile.h"
#include "cleavage/predictor/SitePredictor.h"
#include "tests/TestSupport.h"
#include "tests/reference/DenseCleavage.h"

using namespace testsupport;

namespace {

// The predictor of the model written into a fresh directory and read back, as the run reads it.
CSitePredictor PredictorOfFile(const CCleavageModel& model)
{
    CTempDir dir;
    WriteCleavageModel(dir.File("CleavageModel.mat"), model);
    return CSitePredictor::FromFile(dir.File("CleavageModel.mat"));
}

// The 168 values of a site whose eight encoded residues have the letter indexes given.
std::vector<double> Site(const std::vector<int>& vLetters)
{
    std::vector<double> v(168, 0.0);
    for (int b = 0; b < 8; ++b) {
        if (vLetters[b] >= 0) {
            v[21 * b + vLetters[b]] = 1.0;
        }
    }
    return v;
}

std::vector<double> Join(const std::vector<std::vector<double>>& vSamples)
{
    std::vector<double> v;
    for (const auto& vSample : vSamples) {
        v.insert(v.end(), vSample.begin(), vSample.end());
    }
    return v;
}

} // namespace

TEST(SitePredictor, LogisticProbabilityOfEachSampleInOrder)
{
    CCleavageModel model;
    model.m_dBias = 0.5;
    model.m_vWeights[0] = 1.0;        // A before the site, block 0
    model.m_vWeights[21] = -0.5;      // A in block 1
    model.m_vWeights[84 + 13] = -3.0; // P right after the site
    model.m_vWeights[147 + 20] = 2.0; // Z padding in the last block
    const CSitePredictor predictor = PredictorOfFile(model);

    const std::vector<double> vFeatures = Join({
        Site({0, 0, 0, 0, 0, 0, 0, 0}),         // AAAAKAAAA: 0.5 + 1 - 0.5 = 1
        Site({1, 1, 1, 1, 13, 1, 1, 20}),       // ...P..Z: 0.5 - 3 + 2 = -0.5
        Site({-1, -1, -1, -1, -1, -1, -1, -1}), // nothing known: the bias alone
    });
    std::vector<double> vProbabilities(3, -1.0);
    std::string strReason;
    ASSERT_TRUE(PredictSiteProbabilities(predictor, vFeatures.data(), 3, vProbabilities.data(), strReason)) << strReason;
    EXPECT_DOUBLE_EQ(vProbabilities[0], 1.0 / (1.0 + std::exp(-1.0))); // 0.7310585786
    EXPECT_NEAR(vProbabilities[0], 0.7310585786, 1e-10);
    EXPECT_DOUBLE_EQ(vProbabilities[1], 1.0 / (1.0 + std::exp(0.5))); // 0.3775406688
    EXPECT_NEAR(vProbabilities[1], 0.3775406688, 1e-10);
    EXPECT_DOUBLE_EQ(vProbabilities[2], 1.0 / (1.0 + std::exp(-0.5)));
}

TEST(SitePredictor, SkippingZerosGivesExactlyBiasPlusTheFullAscendingSum)
{
    std::mt19937 engine(7);
    std::uniform_real_distribution<double> weight(-3.0, 3.0);
    CCleavageModel model;
    for (double& d : model.m_vWeights) {
        d = weight(engine);
    }
    model.m_dBias = weight(engine);
    const CSitePredictor predictor = PredictorOfFile(model);

    constexpr size_t kSamples = 2000;
    std::vector<double> vFeatures;
    for (size_t k = 0; k < kSamples; ++k) {
        std::vector<int> vLetters(8);
        for (int& i : vLetters) {
            i = static_cast<int>(engine() % 22) - 1; // -1: an unknown residue, block left empty
        }
        const std::vector<double> vSite = Site(vLetters);
        vFeatures.insert(vFeatures.end(), vSite.begin(), vSite.end());
    }
    std::vector<double> vProbabilities(kSamples);
    std::string strReason;
    ASSERT_TRUE(PredictSiteProbabilities(predictor, vFeatures.data(), kSamples, vProbabilities.data(), strReason)) << strReason;
    for (size_t k = 0; k < kSamples; ++k) {
        double dSum = 0.0;
        for (int i = 0; i < 168; ++i) {
            dSum += model.m_vWeights[i] * vFeatures[k * 168 + i];
        }
        const double dExpected = 1.0 / (1.0 + std::exp(-(model.m_dBias + dSum)));
        ASSERT_EQ(std::memcmp(&vProbabilities[k], &dExpected, sizeof(double)), 0) << "sample " << k;
    }
}

TEST(SitePredictor, ExtremeModelsStayWithinZeroAndOne)
{
    CCleavageModel model;
    for (int i = 0; i < 168; ++i) {
        model.m_vWeights[i] = i < 84 ? 1e308 : -1e308;
    }
    const CSitePredictor predictor = PredictorOfFile(model);
    const std::vector<double> vFeatures = Join({
        Site({0, 1, 2, 3, -1, -1, -1, -1}),   // past the largest double: +inf, probability 1
        Site({-1, -1, -1, -1, 4, 5, 6, 7}),   // -inf: probability 0
        Site({-1, -1, -1, 3, 4, -1, -1, -1}), // 1e308 - 1e308 = 0: one half
        // +inf is reached before the negative weights come: it stays +inf, never NaN.
        Site({0, 1, 2, 3, 4, 5, 6, 7}),
    });
    std::vector<double> vProbabilities(4);
    std::string strReason;
    ASSERT_TRUE(PredictSiteProbabilities(predictor, vFeatures.data(), 4, vProbabilities.data(), strReason)) << strReason;
    EXPECT_EQ(vProbabilities[0], 1.0);
    EXPECT_EQ(vProbabilities[1], 0.0);
    EXPECT_EQ(vProbabilities[2], 0.5);
    EXPECT_EQ(vProbabilities[3], 1.0);
}

TEST(SitePredictor, RefusesWhatItCannotScore)
{
    std::string strReason;
    const std::vector<double> vSite = Site({0, 0, 0, 0, 0, 0, 0, 0});
    const CSitePredictor predictor = PredictorOfFile(CCleavageModel());
    std::vector<double> vBad = Join({vSite, vSite});
    vBad[168 + 30] = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> vOut(2);
    EXPECT_FALSE(PredictSiteProbabilities(predictor, vBad.data(), 2, vOut.data(), strReason));
    EXPECT_EQ(strReason, "site sample 1 holds a value that is not a finite number");

    // Finite but huge values whose products overflow to both infinities have no score.
    std::vector<double> vHuge(168, 0.0);
    vHuge[0] = 1e300;
    vHuge[1] = -1e300;
    CCleavageModel model;
    model.m_vWeights[0] = 1e10;
    model.m_vWeights[1] = 1e10;
    const CSitePredictor huge = PredictorOfFile(model);
    EXPECT_FALSE(PredictSiteProbabilities(huge, vHuge.data(), 1, vOut.data(), strReason));
    EXPECT_EQ(strReason, "the model gives no score for site sample 0");

    // No sample at all is no failure.
    EXPECT_TRUE(PredictSiteProbabilities(predictor, nullptr, 0, nullptr, strReason));

    // A model file that is not there gives no predictor at all.
    CTempDir dir;
    EXPECT_EQ(ThrownReason([&] { CSitePredictor::FromFile(dir.File("absent.mat")); }),
              dir.File("absent.mat") + " does not exist");
}

TEST(SitePredictor, TheRunLoadsTheModelOfTheWorkingDirectory)
{
    CTempDir dir;
    CInDirectory inDirectory(dir.Str());
    ASSERT_TRUE(inDirectory.Ok());
    // Without the copy in the working directory the run ends with its own words, status -1.
    try {
        LoadSitePredictor(kCleavageModelFileName);
        ADD_FAILURE() << "no error for a missing model";
    } catch (const CError& error) {
        EXPECT_EQ(error.ConsoleText(), "Error:\tThe cleavage predictor failed: CleavageModel.mat does not exist\n");
        EXPECT_EQ(error.Status(), EExitStatus::Stopped);
    }

    CCleavageModel model;
    model.m_dBias = std::log(3.0); // probability 0.75 for a site without known residues
    ASSERT_NO_THROW(WriteCleavageModel(dir.File("CleavageModel.mat"), model));
    const CSitePredictor predictor = LoadSitePredictor(kCleavageModelFileName);
    const std::vector<double> vEmpty(168, 0.0);
    double dProbability = 0.0;
    std::string strReason;
    ASSERT_TRUE(PredictSiteProbabilities(predictor, vEmpty.data(), 1, &dProbability, strReason)) << strReason;
    EXPECT_NEAR(dProbability, 0.75, 1e-15);
}
