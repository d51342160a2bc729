/*
 * Reads the sparse samples as the dense one-hot vectors they stand for, either by writing the
 * zeros and ones out or by summing the matching weights directly. Both ways compute the same index
 * and skip blocks without a letter, so they must change together.
 */
#include "cleavage/CleavageFeatureMatrix.h"

#include <algorithm>

void CCleavageFeatureMatrix::ExpandSample(std::size_t k, double* pDest) const
{
    std::fill(pDest, pDest + kCleavageFeatureNum, 0.0);
    const CNineMerCode& code = m_vSamples[k];
    for (int b = 0; b < kNineMerBlockNum; ++b) {
        if (code[b] != kNoLetter) {
            // With 21 letters a block, letter 5 of block 2 sets value 2 x 21 + 5 = 47.
            pDest[b * kNineMerLetterNum + code[b]] = 1.0;
        }
    }
}

void CCleavageFeatureMatrix::ExpandSamples(std::size_t iFirst, std::size_t iCount, double* pDest) const
{
    for (std::size_t i = 0; i < iCount; ++i) {
        ExpandSample(iFirst + i, pDest + i * kCleavageFeatureNum);
    }
}

// Equals the dot product of the expanded sample with pWeights, with at most one addition per
// block.
double CCleavageFeatureMatrix::Dot(std::size_t k, const double* pWeights) const
{
    double dSum = 0.0;
    const CNineMerCode& code = m_vSamples[k];
    for (int b = 0; b < kNineMerBlockNum; ++b) {
        if (code[b] != kNoLetter) {
            dSum += pWeights[b * kNineMerLetterNum + code[b]];
        }
    }
    return dSum;
}
