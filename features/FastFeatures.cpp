// The feature vector in one pass per part, without allocation once a thread's scratch space is large
// enough. Every sum keeps the order of the plain operations (residues in sequence order, filter terms
// with j ascending, model inputs in table order); only independent sums are interleaved, and
// quantities that are exact in any order (window counts) are kept as integers.
#include <algorithm>
#include <array>
#include <cmath>

#include "features/FeatureCalculator.h"
#include "features/ProfileModels.h"
#include "features/WindowFeatures.h"

using namespace profilemodel;

namespace {

// ----- residue groups of the peptide features

enum : unsigned {
    kNonpolar = 1u << 0,        // F A L M I W P V
    kPolar = 1u << 1,           // D E R K H C G Q N S Y T
    kPolarUncharged = 1u << 2,  // C G Q N S Y T
    kCharged = 1u << 3,         // D E R K H
    kBasic = 1u << 4,           // R K H
    kMILKRFYW = 1u << 5,
    kCPTDNAGS = 1u << 6,
    kCleavageSite = 1u << 7,    // K R
};

constexpr std::array<unsigned char, 256> MakeGroupTable()
{
    std::array<unsigned char, 256> aGroups{};
    auto mark = [&aGroups](const char* pLetters, unsigned iFlag) {
        for (; *pLetters != '\0'; ++pLetters) {
            aGroups[static_cast<unsigned char>(*pLetters)] |= static_cast<unsigned char>(iFlag);
        }
    };
    mark("FALMIWPV", kNonpolar);
    mark("DERKHCGQNSYT", kPolar);
    mark("CGQNSYT", kPolarUncharged);
    mark("DERKH", kCharged);
    mark("RKH", kBasic);
    mark("MILKRFYW", kMILKRFYW);
    mark("CPTDNAGS", kCPTDNAGS);
    mark("KR", kCleavageSite);
    return aGroups;
}
constexpr std::array<unsigned char, 256> kGroups = MakeGroupTable();

// ----- window tables of the residue profile

// The widest profile window: 2 L - 1 positions for the longer filter.
constexpr int kMaxWindow = 2 * kLinearFilterLength - 1;
constexpr int kTableSide = kMaxWindow + 1;

struct CProfileTables {
    // The local fraction of a residue seen c times in a window of n positions, as the smoothing filter
    // computes it, and that fraction's entropy term p * log2(1 / p).
    double m_dFraction[kTableSide][kTableSide] = {};
    double m_dEntropyTerm[kTableSide][kTableSide] = {};
    // Weighted standardized composition inputs of the logistic model, for windows of up to 5.
    static constexpr int kSmallSide = 2 * kProbabilityFilterLength;
    double m_dProbabilityTerm[18][kSmallSide][kSmallSide] = {};

    CProfileTables()
    {
        for (int n = 1; n < kTableSide; ++n) {
            for (int c = 0; c <= n; ++c) {
                // Forward plus backward filter sum is c (the centre counts half in each), the
                // normalizer is half the window size.
                const double p = (static_cast<double>(c) * 0.5) / (static_cast<double>(n) * 0.5);
                m_dFraction[n][c] = p;
                m_dEntropyTerm[n][c] = p != 0.0 ? p * std::log(1.0 / p) / std::log(2.0) : 0.0;
            }
        }
        for (int t = 0; t < 18; ++t) {
            for (int n = 1; n < kSmallSide; ++n) {
                for (int c = 0; c <= n; ++c) {
                    const double z = (m_dFraction[n][c] - kProbabilityMean[t]) / kProbabilityStdDev[t];
                    m_dProbabilityTerm[t][n][c] = kProbabilityWeight[t] * z;
                }
            }
        }
    }
};

const CProfileTables& ProfileTables()
{
    static const CProfileTables s_tables;
    return s_tables;
}

// ----- per-thread scratch space

struct CScratch {
    std::vector<double> m_vIndexSum;
    std::vector<double> m_vIndexCount;
    std::vector<signed char> m_vResidue;         // residue index per position, -1 for others
    std::vector<double> m_vFlexibility;          // profile flexibility per position (0 for others)
    std::vector<unsigned char> m_vCounts;        // 20 window counts per position
    std::vector<unsigned char> m_vWindowSize;
    std::vector<double> m_vLocalFlexibility;
    std::vector<double> m_vLocalEntropy;
    std::vector<double> m_vSeries;               // up to 4 interleaved series
    std::vector<double> m_vSmoothed;
    std::vector<double> m_vMomentSin;
    std::vector<double> m_vMomentCos;

    void Fit(size_t n)
    {
        if (m_vIndexSum.size() < static_cast<size_t>(kAminoAcidIndexRows)) {
            m_vIndexSum.resize(kAminoAcidIndexRows);
            m_vIndexCount.resize(kAminoAcidIndexRows);
        }
        if (m_vResidue.size() < n) {
            const size_t m = std::max<size_t>(n, 128);
            m_vResidue.resize(m);
            m_vFlexibility.resize(m);
            m_vCounts.resize(m * kStandardResidueNum);
            m_vWindowSize.resize(m);
            m_vLocalFlexibility.resize(m);
            m_vLocalEntropy.resize(m);
            m_vSeries.resize(m * kLinearScoreNum);
            m_vSmoothed.resize(m);
            m_vMomentSin.resize(m);
            m_vMomentCos.resize(m);
        }
    }
};

CScratch& Scratch(size_t n)
{
    thread_local CScratch t_scratch;
    t_scratch.Fit(n);
    return t_scratch;
}

// The residue profile of filter length L: window size and residue counts per position (the local
// composition is count / size, exactly as the smoothing filter computes it), and the smoothed
// flexibility and the entropy of each row.
void BuildProfileFast(CScratch& scratch, int iN, int iL)
{
    const CProfileTables& tables = ProfileTables();
    const signed char* piResidue = scratch.m_vResidue.data();
    const double* pdFlex = scratch.m_vFlexibility.data();
    int aiCount[kStandardResidueNum] = {};
    int iLow = 0;
    int iHigh = -1;
    for (int k = 0; k < iN; ++k) {
        const int iNewLow = std::max(0, k - (iL - 1));
        const int iNewHigh = std::min(iN - 1, k + (iL - 1));
        while (iHigh < iNewHigh) {
            ++iHigh;
            if (piResidue[iHigh] >= 0) {
                ++aiCount[piResidue[iHigh]];
            }
        }
        while (iLow < iNewLow) {
            if (piResidue[iLow] >= 0) {
                --aiCount[piResidue[iLow]];
            }
            ++iLow;
        }
        const int iSize = iHigh - iLow + 1;
        scratch.m_vWindowSize[k] = static_cast<unsigned char>(iSize);
        unsigned char* pCounts = &scratch.m_vCounts[static_cast<size_t>(k) * kStandardResidueNum];
        double dEntropy = 0.0;
        for (int a = 0; a < kStandardResidueNum; ++a) {
            pCounts[a] = static_cast<unsigned char>(aiCount[a]);
            if (aiCount[a] != 0) {
                dEntropy += tables.m_dEntropyTerm[iSize][aiCount[a]];
            }
        }
        scratch.m_vLocalEntropy[k] = dEntropy;

        // Flexibility column: forward and backward filter sums term by term, as the filter adds them.
        const int iBack = std::min(k, iL - 1);
        const int iAhead = std::min(iN - 1 - k, iL - 1);
        double dForward = 0.0;
        dForward += 0.5 * pdFlex[k];
        for (int j = 1; j <= iBack; ++j) {
            dForward += pdFlex[k - j];
        }
        double dBackward = 0.0;
        dBackward += 0.5 * pdFlex[k];
        for (int j = 1; j <= iAhead; ++j) {
            dBackward += pdFlex[k + j];
        }
        const double dNormalizer = ((0.5 + iBack) + (0.5 + iAhead)) * 0.5;
        scratch.m_vLocalFlexibility[k] = ((dForward + dBackward) * 0.5) / dNormalizer;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------

void CFeatureCalculator::CalculateSequenceFeatures(std::string_view strPeptide, double* pOut) const
{
    const size_t iLength = strPeptide.size();
    CScratch& scratch = Scratch(iLength);
    double* pdSum = scratch.m_vIndexSum.data();
    double* pdCount = scratch.m_vIndexCount.data();
    std::fill(pdSum, pdSum + kAAIndexNum, 0.0);
    std::fill(pdCount, pdCount + kAAIndexNum, 0.0);

    int aiResidueCount[kResidueNum] = {};
    int iMissed = 0;
    int iNonpolar = 0, iPolar = 0, iPolarUncharged = 0, iCharged = 0, iBasic = 0;
    int iMILKRFYW = 0, iCPTDNAGS = 0;
    double dMass = m_dWaterMass;
    double dCharge = m_dTerminalChargeAtPH7;
    for (size_t i = 0; i < iLength; ++i) {
        const char c = strPeptide[i];
        const unsigned iGroups = kGroups[static_cast<unsigned char>(c)];
        if ((iGroups & kCleavageSite) != 0 && i + 1 < iLength) {
            ++iMissed;
        }
        iNonpolar += (iGroups & kNonpolar) != 0;
        iPolar += (iGroups & kPolar) != 0;
        iPolarUncharged += (iGroups & kPolarUncharged) != 0;
        iCharged += (iGroups & kCharged) != 0;
        iBasic += (iGroups & kBasic) != 0;
        iMILKRFYW += (iGroups & kMILKRFYW) != 0;
        iCPTDNAGS += (iGroups & kCPTDNAGS) != 0;
        const double dChargeTerm = m_dChargeAtPH7[static_cast<unsigned char>(c)];
        if (dChargeTerm != 0.0) {
            dCharge += dChargeTerm;
        }
        const int a = StandardResidueIndex(c);
        if (a < 0) {
            continue;
        }
        ++aiResidueCount[a];
        dMass += m_dResidueMass[a];
        // The 544 index sums advance together, each still in residue order.
        const double* pdValue = &m_vAAIndexByResidue[static_cast<size_t>(a) * kAAIndexNum];
        const double* pdWeight = &m_vAAIndexWeightByResidue[static_cast<size_t>(a) * kAAIndexNum];
        for (int r = 0; r < kAAIndexNum; ++r) {
            pdSum[r] += pdValue[r];
            pdCount[r] += pdWeight[r];
        }
    }

    const double dLength = static_cast<double>(iLength);
    pOut[0] = dLength;
    pOut[1] = iMissed;
    pOut[2] = dMass;
    double* pdComposition = pOut + kPosComposition;
    for (int a = 0; a < kResidueNum; ++a) {
        pdComposition[a] = aiResidueCount[a] != 0 ? static_cast<double>(aiResidueCount[a]) / dLength : 0.0;
    }
    double* pdMeans = pOut + kPosAAIndexMeans;
    for (int r = 0; r < kAAIndexNum; ++r) {
        pdMeans[r] = pdSum[r] / pdCount[r];
    }
    double* p = pOut + kPosNetCharge;
    *p++ = dCharge;
    *p++ = iNonpolar;
    *p++ = iPolar;
    *p++ = iPolarUncharged;
    *p++ = iCharged;
    *p++ = iBasic;
    *p++ = static_cast<double>(iLength) - iCharged;
    *p++ = static_cast<double>(iMILKRFYW) / dLength;
    *p++ = static_cast<double>(iCPTDNAGS) / dLength;
    *p++ = dMass / dLength;
    double s = 0.0;
    for (int a = 0; a < kResidueNum; ++a) {
        const double dFraction = pdComposition[a];
        if (dFraction != 0.0) {
            s += dFraction * std::log(dFraction) / std::log(2.0);
        }
    }
    *p++ = s == 0.0 ? 0.0 : -s * 1000.0;
}

void CFeatureCalculator::CalculateContextFeatures(std::string_view strSequence, double* pOut) const
{
    CScratch& scratch = Scratch(strSequence.size());
    const int iN = static_cast<int>(strSequence.size());
    for (int k = 0; k < iN; ++k) {
        const int a = StandardResidueIndex(strSequence[k]);
        scratch.m_vResidue[k] = static_cast<signed char>(a);
        // The profile knows the twenty standard letters only; any other character counts 0.
        scratch.m_vFlexibility[k] = a >= 0 ? FlexibilityScale[a] : 0.0;
    }
    pOut[0] = WindowFlexibility(strSequence);
    CalculateMomentsFast(strSequence, pOut + 1);
    pOut[4] = CalculateProfileProbabilityFast(strSequence);
    CalculateLinearProfileScoresFast(strSequence, pOut + 5);
}

void CFeatureCalculator::CalculateMomentsFast(std::string_view strSequence, double* pOut) const
{
    // Window 11 at the angles 100, 160 and 120 degrees (the tables' order).
    static constexpr double kAngles[3] = {100.0, 160.0, 120.0};
    static constexpr double kWindow = 11.0;
    static constexpr int kHalf = 5;
    CScratch& scratch = Scratch(strSequence.size());
    const int iN = static_cast<int>(strSequence.size());
    double* pdSinTerm = scratch.m_vMomentSin.data();
    double* pdCosTerm = scratch.m_vMomentCos.data();
    for (int iAngle = 0; iAngle < 3; ++iAngle) {
        const double* pdSin = &m_vMomentSin[static_cast<size_t>(iAngle) * kMomentTableSize];
        const double* pdCos = &m_vMomentCos[static_cast<size_t>(iAngle) * kMomentTableSize];
        const double dTheta = kAngles[iAngle] * m_dPi / 180.0;
        for (int k = 0; k < iN; ++k) {
            const double h = HydrophobicityOf(strSequence[k]);
            if (k < kMomentTableSize) {
                pdSinTerm[k] = pdSin[k] * h;
                pdCosTerm[k] = pdCos[k] * h;
            } else {
                pdSinTerm[k] = std::sin(static_cast<double>(k) * dTheta) * h;
                pdCosTerm[k] = std::cos(static_cast<double>(k) * dTheta) * h;
            }
        }
        double dTotal = 0.0;
        for (int i = 0; i < iN; ++i) {
            const int iStart = std::max(0, i - kHalf);
            const int iEnd = std::min(i + kHalf, iN - 1);
            const int n = iEnd - iStart + 1;
            double dSin = 0.0;
            double dCos = 0.0;
            for (int k = iStart; k <= iEnd; ++k) {
                dSin += pdSinTerm[k];
                dCos += pdCosTerm[k];
            }
            double dMoment = std::sqrt(dSin * dSin + dCos * dCos);
            if (kWindow > n) {
                dMoment /= n;
            } else {
                dMoment /= kWindow;
            }
            dTotal += dMoment;
        }
        pOut[iAngle] = dTotal / iN;
    }
}

double CFeatureCalculator::CalculateProfileProbabilityFast(std::string_view strSequence) const
{
    const CProfileTables& tables = ProfileTables();
    CScratch& scratch = Scratch(strSequence.size());
    const int iN = static_cast<int>(strSequence.size());
    BuildProfileFast(scratch, iN, kProbabilityFilterLength);
    double* pdProbability = scratch.m_vSeries.data();
    for (int k = 0; k < iN; ++k) {
        const int n = scratch.m_vWindowSize[k];
        const unsigned char* pCounts = &scratch.m_vCounts[static_cast<size_t>(k) * kResidueNum];
        double s = 0.0;
        for (int t = 0; t < 18; ++t) {
            s += tables.m_dProbabilityTerm[t][n][pCounts[kProbabilityColumns[t]]];
        }
        double z = (scratch.m_vLocalFlexibility[k] - kProbabilityMean[18]) / kProbabilityStdDev[18];
        s += kProbabilityWeight[18] * z;
        z = (scratch.m_vLocalEntropy[k] - kProbabilityMean[19]) / kProbabilityStdDev[19];
        s += kProbabilityWeight[19] * z;
        s += kProbabilityBias;
        pdProbability[k] = 1.0 / (std::exp(-s) + 1.0);
    }
    double* pdSmoothed = scratch.m_vSmoothed.data();
    MovingAverage5(pdProbability, iN, pdSmoothed);
    double dSum = 0.0;
    for (int k = 0; k < iN; ++k) {
        dSum += pdSmoothed[k];
    }
    return dSum / static_cast<double>(iN);
}

void CFeatureCalculator::CalculateLinearProfileScoresFast(std::string_view strSequence, double* pOut) const
{
    constexpr int M = kLinearScoreNum;
    constexpr int L = kLinearFilterLength;
    const CProfileTables& tables = ProfileTables();
    CScratch& scratch = Scratch(strSequence.size());
    const int iN = static_cast<int>(strSequence.size());
    BuildProfileFast(scratch, iN, L);

    // The four scores of every position, interleaved so that they advance together.
    double* pdSeries = scratch.m_vSeries.data();
    for (int k = 0; k < iN; ++k) {
        const int n = scratch.m_vWindowSize[k];
        const unsigned char* pCounts = &scratch.m_vCounts[static_cast<size_t>(k) * kResidueNum];
        double adScore[M];
        for (int m = 0; m < M; ++m) {
            adScore[m] = kLinearBias[m];
        }
        for (int t = 0; t < 18; ++t) {
            const double dInput = tables.m_dFraction[n][pCounts[kLinearColumns[t]]];
            for (int m = 0; m < M; ++m) {
                adScore[m] += kLinearCoefficient[t][m] * dInput;
            }
        }
        for (int m = 0; m < M; ++m) {
            adScore[m] += kLinearCoefficient[18][m] * scratch.m_vLocalFlexibility[k];
        }
        for (int m = 0; m < M; ++m) {
            adScore[m] += kLinearCoefficient[19][m] * scratch.m_vLocalEntropy[k];
        }
        for (int m = 0; m < M; ++m) {
            pdSeries[k * M + m] = adScore[m];
        }
    }

    // Symmetric smoothing of each score series, then its mean over the positions.
    double adTotal[M] = {};
    for (int k = 0; k < iN; ++k) {
        const int iBack = std::min(k, L - 1);
        const int iAhead = std::min(iN - 1 - k, L - 1);
        double adForward[M];
        double adBackward[M];
        for (int m = 0; m < M; ++m) {
            adForward[m] = 0.0;
            adForward[m] += 0.5 * pdSeries[k * M + m];
            adBackward[m] = 0.0;
            adBackward[m] += 0.5 * pdSeries[k * M + m];
        }
        for (int j = 1; j <= iBack; ++j) {
            for (int m = 0; m < M; ++m) {
                adForward[m] += pdSeries[(k - j) * M + m];
            }
        }
        for (int j = 1; j <= iAhead; ++j) {
            for (int m = 0; m < M; ++m) {
                adBackward[m] += pdSeries[(k + j) * M + m];
            }
        }
        const double dNormalizer = ((0.5 + iBack) + (0.5 + iAhead)) * 0.5;
        for (int m = 0; m < M; ++m) {
            adTotal[m] += ((adForward[m] + adBackward[m]) * 0.5) / dNormalizer;
        }
    }
    for (int m = 0; m < M; ++m) {
        pOut[m] = adTotal[m] / static_cast<double>(iN);
    }
}
