/*
 * Turns the compact site codes, one letter index per block, into full rows of zeros and ones, and
 * scores such rows with the logistic formula. The encoding functions let the production code fill
 * a CCleavageFeatureMatrix and then expand it through ExpandSample, so a dense row shows exactly
 * what the compact form says. Callers provide the output arrays, with kCleavageFeatureNum doubles
 * per sample.
 */
#include "tests/reference/DenseCleavage.h"

#include <algorithm>
#include <cmath>

#include "cleavage/NineMerCode.h"
#include "cleavage/predictor/SitePredictor.h"

void EncodeDenseNineMer(std::string_view strNineMer, double* pDest, CRunReporter& reporter)
{
    CCleavageFeatureMatrix matrix;
    matrix.m_vSamples.resize(1);
    EncodeNineMerCode(strNineMer, matrix.m_vSamples[0], reporter);
    ExpandSample(matrix, 0, pDest);
}

void ExpandSample(const CCleavageFeatureMatrix& matrix, std::size_t k, double* pDest)
{
    // Cleared first, because only the ones are written afterwards and pDest may hold old values.
    std::fill(pDest, pDest + kCleavageFeatureNum, 0.0);
    const CNineMerCode& code = matrix.m_vSamples[k];
    for (int b = 0; b < kNineMerBlockNum; ++b) {
        if (code[b] != kNoLetter) {
            // With 21 letters, letter 0 in block 1 sets element 21. A block with kNoLetter stays
            // all zero.
            pDest[b * kNineMerLetterNum + code[b]] = 1.0;
        }
    }
}

void ExpandSamples(const CCleavageFeatureMatrix& matrix, std::size_t iFirst, std::size_t iCount, double* pDest)
{
    for (std::size_t i = 0; i < iCount; ++i) {
        ExpandSample(matrix, iFirst + i, pDest + i * kCleavageFeatureNum);
    }
}

double SampleValue(const CCleavageFeatureMatrix& matrix, std::size_t k, int j)
{
    const std::uint8_t iLetter = matrix.m_vSamples[k][static_cast<std::size_t>(j / kNineMerLetterNum)];
    // kNoLetter equals no letter index, so an unknown residue gives 0 throughout its block.
    return iLetter == j % kNineMerLetterNum ? 1.0 : 0.0;
}

double SampleDot(const CCleavageFeatureMatrix& matrix, std::size_t k, const double* pWeights)
{
    double dSum = 0.0;
    const CNineMerCode& code = matrix.m_vSamples[k];
    for (int b = 0; b < kNineMerBlockNum; ++b) {
        if (code[b] != kNoLetter) {
            // Adds in ascending index order, as PredictSiteProbabilities does, so rounding agrees.
            // The bias is not included.
            dSum += pWeights[b * kNineMerLetterNum + code[b]];
        }
    }
    return dSum;
}

void CalculateDenseTestFeatures(const CCleavagePredictor& predictor, const std::vector<CPeptide>& vDigestedPeptides,
                                const std::vector<CProtein>& vProteins, double* pCleavageFeatures, std::size_t iSampleNum,
                                CRunReporter& reporter)
{
    CCleavageFeatureMatrix matrix;
    predictor.CalculateTestFeatures(vDigestedPeptides, vProteins, matrix, iSampleNum, reporter);
    ExpandSamples(matrix, 0, iSampleNum, pCleavageFeatures);
}

// Stops at the first sample without a score; probabilities of earlier samples are already written
// by then.
bool PredictSiteProbabilities(const CSitePredictor& predictor, const double* pFeatures, std::size_t iSampleNum,
                              double* pProbabilities, std::string& strReason)
{
    const double* pWeights = predictor.Weights();
    const double dBias = predictor.Bias();
    for (std::size_t k = 0; k < iSampleNum; ++k) {
        const double* pSample = pFeatures + k * kSiteFeatureNum;
        // Zeros add nothing; skipping them keeps a huge weight times 0 out of the sum.
        double dSum = 0.0;
        for (int i = 0; i < kSiteFeatureNum; ++i) {
            if (pSample[i] == 0.0) {
                continue;
            }
            if (!std::isfinite(pSample[i])) {
                strReason = "site sample " + std::to_string(k) + " holds a value that is not a finite number";
                return false;
            }
            dSum += pWeights[i] * pSample[i];
        }
        const double dScore = dBias + dSum;
        // An infinite score is fine: +inf gives 1 and -inf gives 0. Only NaN, as from +inf plus
        // -inf, has no probability.
        if (std::isnan(dScore)) {
            strReason = "the model gives no score for site sample " + std::to_string(k);
            return false;
        }
        pProbabilities[k] = 1.0 / (1.0 + std::exp(-dScore));
    }
    return true;
}
