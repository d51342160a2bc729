// Sliding-window features of the extended sequence: the weighted window flexibility and the
// hydrophobic moment, each the mean over all positions of a value from a window centred there.
#include <algorithm>
#include <cmath>

#include "tests/reference/ReferenceFeatures.h"

double CReferenceFeatureCalculator::CalculateFlexibility(const std::string& strSequence) const
{
    // Nine weights falling linearly from the centre (1.0) to a quarter at the ends; total 5.25.
    static constexpr double kWeights[9] = {0.25, 0.4375, 0.625, 0.8125, 1.0, 0.8125, 0.625, 0.4375, 0.25};
    static constexpr double kWeightTotal = 5.25;
    const int iLength = static_cast<int>(strSequence.size());
    double dTotal = 0.0;
    for (int g = 0; g < iLength; ++g) {
        // Near an end the window loses residues on that side; the centre weight stays on g and the
        // weights used are scaled up to the full window's total.
        const int iLeft = std::min(g, 4);
        const int iRight = std::min(iLength - 1 - g, 4);
        double dSum = 0.0;
        double dWeightSum = 0.0;
        for (int k = -iLeft; k <= iRight; ++k) {
            dSum += kWeights[4 + k] * FlexibilityOf(strSequence[g + k]);
            dWeightSum += kWeights[4 + k];
        }
        dTotal += dSum * (kWeightTotal / dWeightSum);
    }
    return dTotal / iLength;
}

double CReferenceFeatureCalculator::CalculateHydrophobicMoment(const std::string& strSequence, double dWindow,
                                                               double dAngle) const
{
    const int iLength = static_cast<int>(strSequence.size());
    double dHalf = std::floor(dWindow * 0.5);
    if (!(dHalf >= 0.0)) {
        dHalf = 0.0;
    }
    const int iHalf = static_cast<int>(std::min(dHalf, static_cast<double>(iLength)));
    const double dTheta = dAngle * m_dPi / 180.0;
    double dTotal = 0.0;
    for (int i = 0; i < iLength; ++i) {
        const int iStart = std::max(0, i - iHalf);
        const int iEnd = std::min(i + iHalf, iLength - 1);
        const int n = iEnd - iStart + 1;
        // Each residue is a vector of its hydrophobicity at angle k * theta; the moment is the length
        // of their sum over the window.
        double dSin = 0.0;
        double dCos = 0.0;
        for (int k = iStart; k <= iEnd; ++k) {
            const double h = HydrophobicityOf(strSequence[k]);
            dSin += std::sin(static_cast<double>(k) * dTheta) * h;
            dCos += std::cos(static_cast<double>(k) * dTheta) * h;
        }
        double dMoment = std::sqrt(dSin * dSin + dCos * dCos);
        if (dWindow > n) {
            dMoment /= n;
        } else {
            dMoment /= dWindow;
        }
        dTotal += dMoment;
    }
    return dTotal / iLength;
}
