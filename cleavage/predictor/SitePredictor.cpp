#include "cleavage/predictor/SitePredictor.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cleavage/CleavageFeatureMatrix.h"
#include "cleavage/predictor/CleavageModelFile.h"

static_assert(kSiteFeatureNum == kCleavageModelFeatureNum);
static_assert(kSiteFeatureNum == kCleavageFeatureNum && kSiteFeatureNum == kNineMerBlockNum * kNineMerLetterNum);

namespace {

constexpr int kGroupSize = 8;
static_assert(kSiteFeatureNum % kGroupSize == 0);

// Bit j set when value j of the eight at p is not zero (a NaN counts as not zero).
inline unsigned NonZeroMask(const double* p)
{
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    return static_cast<unsigned>(_mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(p), zero)))
        | static_cast<unsigned>(_mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(p + 2), zero))) << 2
        | static_cast<unsigned>(_mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(p + 4), zero))) << 4
        | static_cast<unsigned>(_mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(p + 6), zero))) << 6;
#else
    unsigned iMask = 0;
    for (int j = 0; j < kGroupSize; ++j) {
        iMask |= static_cast<unsigned>(p[j] != 0.0) << j;
    }
    return iMask;
#endif
}

} // namespace

namespace {

struct CLoadedModel {
    bool m_bReady = false;
    double m_dBias = 0.0;
    double m_aWeights[kSiteFeatureNum] = {};
};

CLoadedModel g_model;

// p = 1 / (1 + exp(-(Bias + sum))), the sum of the weights times the values in ascending index order.
bool SetProbability(double dSum, size_t k, double* pProbabilities, std::string& strReason)
{
    // With one-hot values the sum is a number, or an infinity once it overflows, which later finite
    // terms cannot undo. Huge values can give products of both signs that overflow: no score then,
    // rather than a NaN probability.
    const double dScore = g_model.m_dBias + dSum;
    if (std::isnan(dScore)) {
        strReason = "the model gives no score for site sample " + std::to_string(k);
        return false;
    }
    // exp(+inf) is 0 and exp(-inf) is inf: probabilities 1 and 0 exactly.
    pProbabilities[k] = 1.0 / (1.0 + std::exp(-dScore));
    return true;
}

} // namespace

bool InitializeSitePredictorFromFile(const std::string& strModelPath, std::string& strReason)
{
    g_model = CLoadedModel();
    CCleavageModel model;
    if (!ReadCleavageModel(strModelPath, model, strReason)) {
        return false;
    }
    g_model.m_dBias = model.m_dBias;
    for (int i = 0; i < kSiteFeatureNum; ++i) {
        g_model.m_aWeights[i] = model.m_vWeights[i];
    }
    g_model.m_bReady = true;
    return true;
}

bool InitializeSitePredictor(std::string& strReason)
{
    return InitializeSitePredictorFromFile(kCleavageModelFileName, strReason);
}

bool PredictSiteProbabilities(const double* pFeatures, size_t iSampleNum, double* pProbabilities,
                              std::string& strReason)
{
    if (!g_model.m_bReady) {
        strReason = "the predictor was not initialised with a model";
        return false;
    }
    const double* pWeights = g_model.m_aWeights;
    for (size_t k = 0; k < iSampleNum; ++k) {
        const double* pSample = pFeatures + k * kSiteFeatureNum;
        // A site has eight ones among its 168 values: only those add to the sum. Zeros are
        // skipped, which leaves the sum exactly as a full sum in ascending index order would be.
        double dSum = 0.0;
        for (int iGroup = 0; iGroup < kSiteFeatureNum; iGroup += kGroupSize) {
            for (unsigned iMask = NonZeroMask(pSample + iGroup); iMask != 0; iMask &= iMask - 1) {
                const int i = iGroup + __builtin_ctz(iMask);
                const double dValue = pSample[i];
                if (!std::isfinite(dValue)) {
                    strReason = "site sample " + std::to_string(k) + " holds a value that is not a finite number";
                    return false;
                }
                dSum += pWeights[i] * dValue;
            }
        }
        if (!SetProbability(dSum, k, pProbabilities, strReason)) {
            return false;
        }
    }
    return true;
}

bool PredictSiteProbabilities(const CCleavageFeatureMatrix& matrix, double* pProbabilities, std::string& strReason)
{
    if (!g_model.m_bReady) {
        strReason = "the predictor was not initialised with a model";
        return false;
    }
    const double* pWeights = g_model.m_aWeights;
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
                strReason = "site sample " + std::to_string(k) + " holds a letter outside the letter table";
                return false;
            }
            dSum += pWeights[b * kNineMerLetterNum + iLetter];
        }
        if (!SetProbability(dSum, k, pProbabilities, strReason)) {
            return false;
        }
    }
    return true;
}

void TerminateSitePredictor()
{
    g_model = CLoadedModel();
}
