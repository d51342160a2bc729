// Scores of the fixed profile models, averaged over the extended sequence.
#include <cmath>

#include "tests/reference/ReferenceFeatures.h"
#include "features/ProfileModels.h"

using namespace profilemodel;

// Scores each residue's profile row with a logistic model, smooths the probabilities, not the raw
// scores, and averages them.
double CReferenceFeatureCalculator::CalculateProfileProbability(const std::string& strSequence) const
{
    const std::vector<CProfileRow> vProfile = BuildResidueProfile(strSequence, kProbabilityFilterLength);
    std::vector<double> vProbability(vProfile.size());
    for (size_t k = 0; k < vProfile.size(); ++k) {
        double s = 0.0;
        for (int t = 0; t < kInputNum; ++t) {
            // The weights apply to standardised inputs: a value of 3 with mean 1 and deviation 2
            // enters as z = 1.
            const double z = (vProfile[k][kProbabilityColumns[t]] - kProbabilityMean[t]) / kProbabilityStdDev[t];
            s += kProbabilityWeight[t] * z;
        }
        s += kProbabilityBias;
        vProbability[k] = 1.0 / (std::exp(-s) + 1.0);
    }
    const std::vector<double> vSmoothed = MovingAverage5(vProbability);
    double dSum = 0.0;
    for (double d : vSmoothed) {
        dSum += d;
    }
    // The divisor is the sequence length; for an empty sequence it is 0 and the result is not a
    // finite number.
    return dSum / static_cast<double>(strSequence.size());
}

std::vector<double> CReferenceFeatureCalculator::CalculateLinearProfileScores(const std::string& strSequence) const
{
    const std::vector<CProfileRow> vProfile = BuildResidueProfile(strSequence, kLinearFilterLength);
    std::vector<double> vScores(kLinearScoreNum);
    std::vector<double> vSeries(vProfile.size());
    for (int m = 0; m < kLinearScoreNum; ++m) {
        for (size_t k = 0; k < vProfile.size(); ++k) {
            // This sum starts from the bias, while the probability above adds it last; the order
            // affects rounding, which matters to a bit-for-bit comparison.
            double dScore = kLinearBias[m];
            for (int t = 0; t < kInputNum; ++t) {
                dScore += kLinearCoefficient[t][m] * vProfile[k][kLinearColumns[t]];
            }
            // The series is reused for each model m, so every element is overwritten before it is
            // smoothed.
            vSeries[k] = dScore;
        }
        const std::vector<double> vSmoothed = SmoothSymmetric(vSeries, kLinearFilterLength);
        double dSum = 0.0;
        for (double d : vSmoothed) {
            dSum += d;
        }
        vScores[m] = dSum / static_cast<double>(strSequence.size());
    }
    return vScores;
}

std::vector<double> CReferenceFeatureCalculator::CalculatePeptideFeatures(const std::string& strPeptide,
                                                                          const std::string& strExtendedSeq) const
{
    std::vector<double> vFeatures(kFeatureNum);
    // The base class writes through the pointer, so the vector must already have its full size.
    CFeatureCalculator::CalculatePeptideFeatures(strPeptide, strExtendedSeq, vFeatures.data());
    return vFeatures;
}
