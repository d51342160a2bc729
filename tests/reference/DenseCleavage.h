#pragma once
// The dense form of the cleavage site samples, for tests and benchmarks only: each sample as its 168
// values of 0.0 and 1.0 (a 168-row matrix stored column by column, one column per sample), and a
// predictor that sums weights times values over such a block. The run itself keeps the samples sparse
// (CCleavageFeatureMatrix) and predicts them in that form; the dense form is the plain reading of the
// encoding against which the sparse one is checked.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cleavage/CleavageFeatureMatrix.h"
#include "cleavage/CleavagePredictor.h"
#include "cleavage/predictor/SitePredictor.h"

// The 168 values of a nine-mer into pDest; unknown characters are reported as EncodeNineMerCode says.
void EncodeDenseNineMer(std::string_view strNineMer, double* pDest, CRunReporter& reporter);

// The 168 values of sample k of the matrix into pDest.
void ExpandSample(const CCleavageFeatureMatrix& matrix, std::size_t k, double* pDest);
// Samples iFirst to iFirst + iCount - 1 into pDest, 168 values per sample, sample after sample.
void ExpandSamples(const CCleavageFeatureMatrix& matrix, std::size_t iFirst, std::size_t iCount, double* pDest);
// Value j (0 to 167) of sample k: 1.0 or 0.0.
double SampleValue(const CCleavageFeatureMatrix& matrix, std::size_t k, int j);
// The sum of pWeights[j] over the values j that are 1 in sample k.
double SampleDot(const CCleavageFeatureMatrix& matrix, std::size_t k, const double* pWeights);

// The samples of the digested peptides as a dense block of iSampleNum x 168 values (samples the
// peptides do not fill stay zero, samples beyond iSampleNum are counted and reported, never stored).
void CalculateDenseTestFeatures(const CCleavagePredictor& predictor, const std::vector<CPeptide>& vDigestedPeptides,
                                const std::vector<CProtein>& vProteins, double* pCleavageFeatures, std::size_t iSampleNum,
                                CRunReporter& reporter);

// The probabilities of iSampleNum dense samples by the model the site predictor holds: per sample
// 1 / (1 + exp(-(Bias + sum of weight x value))), the sum in ascending index order. Fails like the
// sparse prediction (no score) and on a value that is not a finite number.
bool PredictSiteProbabilities(const CSitePredictor& predictor, const double* pFeatures, std::size_t iSampleNum,
                              double* pProbabilities, std::string& strReason);
