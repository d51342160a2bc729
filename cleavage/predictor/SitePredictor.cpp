#include "cleavage/predictor/SitePredictor.h"

#include <cmath>

#include "cleavage/CleavageFeatureMatrix.h"
#include "results/CleavageModelFile.h"
#include "common/Error.h"

static_assert(kSiteFeatureNum == kCleavageModelFeatureNum);
static_assert(kSiteFeatureNum == kCleavageFeatureNum && kSiteFeatureNum == kNineMerBlockNum * kNineMerLetterNum);

namespace {

// A prediction that cannot be made: what() is the reason.
[[noreturn]] void RefusePrediction(const std::string& strReason)
{
    throw CError::ToolInput(strReason);
}

// p = 1 / (1 + exp(-(Bias + sum))), the sum of the weights times the values in ascending index order.
void SetProbability(double dBias, double dSum, size_t k, double* pProbabilities)
{
    // With one-hot values the sum is a number, or an infinity once it overflows, which later finite
    // terms cannot undo. Should the score still be NaN, there is no score rather than a NaN probability.
    const double dScore = dBias + dSum;
    if (std::isnan(dScore)) {
        RefusePrediction("the model gives no score for site sample " + std::to_string(k));
    }
    // exp(+inf) is 0 and exp(-inf) is inf: probabilities 1 and 0 exactly.
    pProbabilities[k] = 1.0 / (1.0 + std::exp(-dScore));
}

} // namespace

CSitePredictor::CSitePredictor(const CCleavageModel& model) : m_dBias(model.m_dBias)
{
    for (int i = 0; i < kSiteFeatureNum; ++i) {
        m_aWeights[static_cast<size_t>(i)] = model.m_vWeights[static_cast<size_t>(i)];
    }
}

CSitePredictor CSitePredictor::FromFile(const std::string& strModelPath)
{
    return CSitePredictor(ReadCleavageModel(strModelPath));
}

void CSitePredictor::Predict(const CCleavageFeatureMatrix& matrix, double* pProbabilities) const
{
    const double* pWeights = m_aWeights.data();
    for (std::size_t k = 0; k < matrix.SampleNum(); ++k) {
        // The value 21 x block + letter is 1 for each block with a letter: blocks in order give the
        // ascending index order, and a weight times 1 is the weight, so this is the dense sum exactly.
        const CNineMerCode& code = matrix.m_vSamples[k];
        double dSum = 0.0;
        for (int b = 0; b < kNineMerBlockNum; ++b) {
            const std::uint8_t iLetter = code[static_cast<std::size_t>(b)];
            if (iLetter == kNoLetter) {
                continue;
            }
            if (iLetter >= kNineMerLetterNum) {
                RefusePrediction("site sample " + std::to_string(k) + " holds a letter outside the letter table");
            }
            dSum += pWeights[b * kNineMerLetterNum + iLetter];
        }
        SetProbability(m_dBias, dSum, k, pProbabilities);
    }
}
