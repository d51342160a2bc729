#pragma once
// The feature matrix of the cleavage test set: one sample per cleavage site of every digested peptide,
// in the sample order of PeptideNineMers.h, each sample the 168 values of its nine-mer.
//
// Dense, the matrix would be N x 168 doubles (1344 bytes per sample, 1.3 GB at a million samples), yet
// every sample holds at most eight ones. It is therefore kept sparse: 8 bytes per sample, the letter
// index of each block (see NineMerCode.h), which is all a linear model needs (the sum of eight weights).
// CalculateTestFeatures (CCleavagePredictor) fills it; PredictSiteProbabilities reads it.
#include <cstddef>
#include <vector>

#include "cleavage/NineMerCode.h"

class CCleavageFeatureMatrix {
public:
    // Sample k in element k.
    std::vector<CNineMerCode> m_vSamples;

    std::size_t SampleNum() const { return m_vSamples.size(); }
};
