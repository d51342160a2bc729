/*
 * Turns a sequence into one row of numbers per position by smoothing residue indicator columns and
 * a flexibility column over a window, then taking the entropy of the smoothed composition.
 * BuildResidueProfile fills the raw columns and passes them one at a time through SmoothSymmetric,
 * which runs FilterSeries on the series, on its reverse and on ones. The entropy comes last
 * because it needs the finished fractions. MovingAverage5 stands apart as a plain five-point mean.
 */
#include "features/ResidueProfile.h"

#include <algorithm>
#include <cmath>

#include "features/AminoAcidTables.h"

std::vector<double> FilterSeries(const std::vector<double>& vB, const std::vector<double>& vX)
{
    const size_t iN = vX.size();
    const size_t iL = vB.size();
    std::vector<double> vY(iN, 0.0);
    for (size_t i = 0; i < iN; ++i) {
        double dSum = 0.0;
        // An empty filter gives zeros: the test keeps iL - 1 from wrapping round, and the loop's
        // own bound then stops it at once.
        const size_t iLast = iL == 0 ? 0 : std::min(i, iL - 1);
        for (size_t j = 0; j <= iLast && j < iL; ++j) {
            dSum += vB[j] * vX[i - j];
        }
        vY[i] = dSum;
    }
    return vY;
}

namespace {
std::vector<double> SmoothingCoefficients(int iL)
{
    // A length below 1 is taken as 1, which leaves the filter {0.5} and gives the series back
    // unchanged.
    std::vector<double> vB(static_cast<size_t>(std::max(iL, 1)), 1.0);
    vB[0] = 0.5;
    return vB;
}
} // namespace

std::vector<double> SmoothSymmetric(const std::vector<double>& vX, int iL)
{
    const size_t iN = vX.size();
    const std::vector<double> vB = SmoothingCoefficients(iL);
    const std::vector<double> vForward = FilterSeries(vB, vX);
    const std::vector<double> vBackward = FilterSeries(vB, std::vector<double>(vX.rbegin(), vX.rend()));
    const std::vector<double> vOnes = FilterSeries(vB, std::vector<double>(iN, 1.0));
    std::vector<double> vS(iN);
    for (size_t k = 0; k < iN; ++k) {
        // The first coefficient is one half, so the centre counts once over the two passes.
        const double dNormalizer = (vOnes[k] + vOnes[iN - 1 - k]) * 0.5;
        // With iL = 2 and the series 1, 0, 0, position 0 gives (0.5 + 0.5) * 0.5 / 1 = 0.5, the
        // mean of two values, and position 1 gives (1 + 0) * 0.5 / 1.5 = 1/3, the mean of three.
        vS[k] = ((vForward[k] + vBackward[iN - 1 - k]) * 0.5) / dNormalizer;
    }
    return vS;
}

// pdM must not overlap pdX: the running sum still subtracts pdX[i - 3] after pdM[i - 3] has been
// written.
void MovingAverage5(const double* pdX, int iN, double* pdM)
{
    auto directMean = [&](int i) {
        const int iStart = std::max(0, i - 2);
        const int iEnd = std::min(iN - 1, i + 2);
        double dSum = 0.0;
        for (int k = iStart; k <= iEnd; ++k) {
            dSum += pdX[k];
        }
        return dSum / (iEnd - iStart + 1);
    };
    if (iN <= 5) {
        for (int i = 0; i < iN; ++i) {
            pdM[i] = directMean(i);
        }
        return;
    }
    // The two positions at each end have clipped windows, summed directly; the middle keeps a running
    // sum of five: the entering value is added, then the leaving one subtracted.
    pdM[0] = directMean(0);
    pdM[1] = directMean(1);
    double dSum = 0.0;
    for (int k = 0; k < 5; ++k) {
        dSum += pdX[k];
    }
    pdM[2] = dSum / 5;
    for (int i = 3; i <= iN - 3; ++i) {
        dSum += pdX[i + 2];
        dSum -= pdX[i - 3];
        pdM[i] = dSum / 5;
    }
    pdM[iN - 2] = directMean(iN - 2);
    pdM[iN - 1] = directMean(iN - 1);
}

std::vector<double> MovingAverage5(const std::vector<double>& vX)
{
    std::vector<double> vM(vX.size());
    MovingAverage5(vX.data(), static_cast<int>(vX.size()), vM.data());
    return vM;
}

std::vector<CProfileRow> BuildResidueProfile(const std::string& strSequence, int iL)
{
    const size_t iN = strSequence.size();
    std::vector<CProfileRow> vProfile(iN);
    for (size_t k = 0; k < iN; ++k) {
        vProfile[k].fill(0.0);
        const int a = StandardResidueIndex(strSequence[k]);
        if (a >= 0) {
            vProfile[k][a] = 1.0;
            vProfile[k][kProfileFlexibilityColumn] = FlexibilityScale[a];
        }
    }
    std::vector<double> vColumn(iN);
    for (int c = 0; c <= kProfileFlexibilityColumn; ++c) {
        for (size_t k = 0; k < iN; ++k) {
            vColumn[k] = vProfile[k][c];
        }
        const std::vector<double> vSmoothed = SmoothSymmetric(vColumn, iL);
        for (size_t k = 0; k < iN; ++k) {
            vProfile[k][c] = vSmoothed[k];
        }
    }
    for (CProfileRow& row : vProfile) {
        double dEntropy = 0.0;
        for (int a = 0; a < kStandardResidueNum; ++a) {
            const double p = row[a];
            // A zero fraction would give 0 times infinity, which is NaN. Two residues at 0.5 each
            // give 0.5 + 0.5 = 1 bit.
            if (p != 0.0) {
                dEntropy += p * std::log(1.0 / p) / std::log(2.0);
            }
        }
        row[kProfileEntropyColumn] = dEntropy;
    }
    return vProfile;
}
