#pragma once
// The feature matrix of the cleavage test set: one sample per cleavage site of every digested peptide,
// in the sample order of PeptideNineMers.h, each sample the 168 values of its nine-mer.
//
// Dense, the matrix is N x 168 doubles (1344 bytes per sample, 1.3 GB at a million samples), yet every
// sample holds at most eight ones. It is therefore kept sparse: 8 bytes per sample, the letter index of
// each block (see NineMerCode.h). A predictor takes it as it is and either
//   - reads the ones directly (a linear model needs only Dot: the sum of its eight weights), or
//   - expands a run of samples into a dense, sample-major block of doubles (ExpandSamples), which read
//     as a 168-row matrix stored column by column has one column per sample, as a whole or a chunk at
//     a time to keep memory bounded.
// CalculateTestFeatures (CCleavagePredictor) fills it; the dense overload there fills a caller's
// N x 168 block directly for a predictor that wants the whole dense matrix at once.
#include <cstddef>
#include <vector>

#include "cleavage/NineMerCode.h"

class CCleavageFeatureMatrix {
public:
    // Sample k in element k.
    std::vector<CNineMerCode> m_vSamples;

    std::size_t SampleNum() const { return m_vSamples.size(); }
    static constexpr int FeatureNum() { return kCleavageFeatureNum; }

    // Value j (0 to 167) of sample k: 1.0 or 0.0.
    double Value(std::size_t k, int j) const
    {
        const std::uint8_t iLetter = m_vSamples[k][static_cast<size_t>(j / kNineMerLetterNum)];
        return iLetter == j % kNineMerLetterNum ? 1.0 : 0.0;
    }

    // The 168 values of sample k into pDest.
    void ExpandSample(std::size_t k, double* pDest) const;
    // Samples iFirst to iFirst + iCount - 1 into pDest, 168 values per sample, sample after sample.
    void ExpandSamples(std::size_t iFirst, std::size_t iCount, double* pDest) const;
    // The sum of pWeights[j] (168 of them) over the values j that are 1 in sample k.
    double Dot(std::size_t k, const double* pWeights) const;
};
