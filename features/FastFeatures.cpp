// The feature vector in one pass per part, without allocation once a thread's scratch space is large
// enough. Every sum keeps the order of the plain operations (residues in sequence order, filter terms
// with j ascending, model inputs in table order); only independent sums are interleaved, and
// quantities that are exact in any order (window counts) are kept as integers.
#include <algorithm>
#include <array>
#include <bit>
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

// The composition inputs of the linear scores by letter: which letters are inputs, and their input
// number. Input numbers rise with the letters' column numbers.
struct CLinearInputs {
    unsigned m_iLetters = 0;
    int m_aiInputOfLetter[kStandardResidueNum] = {};
    CLinearInputs()
    {
        for (int t = 0; t < 18; ++t) {
            m_iLetters |= 1u << kLinearColumns[t];
            m_aiInputOfLetter[kLinearColumns[t]] = t;
        }
    }
};

const CLinearInputs& LinearInputs()
{
    static const CLinearInputs s_inputs;
    return s_inputs;
}

// ----- per-thread scratch space

struct CScratch {
    std::vector<int> m_vResidueList;             // residue indexes of the peptide's standard residues
    std::vector<double> m_vIndexDivisor;         // per index row: how many of them have a value
    std::vector<signed char> m_vResidue;         // residue index per position, -1 for others
    std::vector<double> m_vFlexibility;          // profile flexibility per position (0 for others)
    std::vector<unsigned char> m_vCounts;        // 20 window counts per position
    std::vector<int> m_vWindowSize;
    std::vector<unsigned> m_vPresent;            // per position: bit a set when residue a is in the window
    std::vector<double> m_vForward;
    std::vector<double> m_vBackward;
    std::vector<double> m_vLocalFlexibility;
    std::vector<double> m_vLocalEntropy;
    std::vector<double> m_vSeries;               // up to 4 series, one after the other
    std::vector<double> m_vSmoothed;
    std::vector<double> m_vSinTerm;
    std::vector<double> m_vCosTerm;
    std::vector<double> m_vSin;
    std::vector<double> m_vCos;

    void Fit(size_t n)
    {
        if (m_vIndexDivisor.empty()) {
            m_vIndexDivisor.resize(kAminoAcidIndexRows);
        }
        if (m_vResidue.size() < n) {
            const size_t m = std::max<size_t>(n, 128);
            m_vResidueList.resize(m);
            m_vResidue.resize(m);
            m_vFlexibility.resize(m);
            m_vCounts.resize(m * kStandardResidueNum);
            m_vWindowSize.resize(m);
            m_vPresent.resize(m);
            m_vForward.resize(m * kLinearScoreNum);
            m_vBackward.resize(m * kLinearScoreNum);
            m_vLocalFlexibility.resize(m);
            m_vLocalEntropy.resize(m);
            m_vSeries.resize(m * kLinearScoreNum);
            m_vSmoothed.resize(m);
            m_vSinTerm.resize(m);
            m_vCosTerm.resize(m);
            m_vSin.resize(m);
            m_vCos.resize(m);
        }
    }
};

CScratch& Scratch(size_t n)
{
    thread_local CScratch t_scratch;
    t_scratch.Fit(n);
    return t_scratch;
}

// The symmetric smoothing of a series x of N values with filter length L, written to pdS. The filter
// sums of all positions advance together, one filter term at a time, so each position's sums still
// take their terms with j ascending.
void SmoothSymmetricFast(const double* __restrict pdX, int iN, int iL, double* __restrict pdForward,
                         double* __restrict pdBackward, double* __restrict pdS)
{
    for (int k = 0; k < iN; ++k) {
        pdForward[k] = 0.0 + 0.5 * pdX[k];
        pdBackward[k] = 0.0 + 0.5 * pdX[k];
    }
    for (int j = 1; j < iL && j < iN; ++j) {
        for (int k = j; k < iN; ++k) {
            pdForward[k] += pdX[k - j];
        }
        for (int k = 0; k + j < iN; ++k) {
            pdBackward[k] += pdX[k + j];
        }
    }
    for (int k = 0; k < iN; ++k) {
        // The filter's response to ones: 0.5 plus one per further term on each side.
        const double dNormalizer = ((0.5 + std::min(k, iL - 1)) + (0.5 + std::min(iN - 1 - k, iL - 1))) * 0.5;
        pdS[k] = ((pdForward[k] + pdBackward[k]) * 0.5) / dNormalizer;
    }
}

// The residue profile of filter length L: window size and residue counts per position (the local
// composition is count / size, exactly as the smoothing filter computes it), and the smoothed
// flexibility and the entropy of each row.
void BuildProfileFast(CScratch& scratch, int iN, int iL)
{
    const CProfileTables& tables = ProfileTables();
    const signed char* piResidue = scratch.m_vResidue.data();
    int aiCount[kStandardResidueNum] = {};
    unsigned iPresent = 0;
    int iLow = 0;
    int iHigh = -1;
    for (int k = 0; k < iN; ++k) {
        const int iNewLow = std::max(0, k - (iL - 1));
        const int iNewHigh = std::min(iN - 1, k + (iL - 1));
        while (iHigh < iNewHigh) {
            ++iHigh;
            const int a = piResidue[iHigh];
            if (a >= 0) {
                ++aiCount[a];
                iPresent |= 1u << a;
            }
        }
        while (iLow < iNewLow) {
            const int a = piResidue[iLow];
            if (a >= 0 && --aiCount[a] == 0) {
                iPresent &= ~(1u << a);
            }
            ++iLow;
        }
        const int iSize = iHigh - iLow + 1;
        scratch.m_vWindowSize[k] = iSize;
        scratch.m_vPresent[k] = iPresent;
        unsigned char* pCounts = &scratch.m_vCounts[static_cast<size_t>(k) * kStandardResidueNum];
        for (int a = 0; a < kStandardResidueNum; ++a) {
            pCounts[a] = static_cast<unsigned char>(aiCount[a]);
        }
        // The letters present, in column order; an absent letter has no term.
        const double* pdTerm = tables.m_dEntropyTerm[iSize];
        double dEntropy = 0.0;
        for (unsigned iBits = iPresent; iBits != 0; iBits &= iBits - 1) {
            dEntropy += pdTerm[aiCount[std::countr_zero(iBits)]];
        }
        scratch.m_vLocalEntropy[k] = dEntropy;
    }
    SmoothSymmetricFast(scratch.m_vFlexibility.data(), iN, iL, scratch.m_vForward.data(),
                        scratch.m_vBackward.data(), scratch.m_vLocalFlexibility.data());
}

} // namespace

// ---------------------------------------------------------------------------------------------------

void CFeatureCalculator::CalculateSequenceFeatures(std::string_view strPeptide, double* pOut) const
{
    const size_t iLength = strPeptide.size();
    CScratch& scratch = Scratch(iLength);
    int* piResidues = scratch.m_vResidueList.data();
    int iStandard = 0;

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
        if (a >= 0) {
            ++aiResidueCount[a];
            dMass += m_dResidueMass[a];
            piResidues[iStandard++] = a;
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

    // Index means. A row with a value for every residue averages over all standard residues; the
    // few rows with gaps count their available cells (whole numbers, exact in any order).
    double* pdDivisor = scratch.m_vIndexDivisor.data();
    std::fill(pdDivisor, pdDivisor + kAAIndexNum, static_cast<double>(iStandard));
    for (int r : m_vAAIndexRowsWithGaps) {
        int n = 0;
        for (int a = 0; a < kResidueNum; ++a) {
            n += aiResidueCount[a] * m_bAAIndexAvailable[r][a];
        }
        pdDivisor[r] = static_cast<double>(n);
    }
    AccumulateAAIndexMeans(piResidues, iStandard, pdDivisor, pOut + kPosAAIndexMeans);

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

void CFeatureCalculator::AccumulateAAIndexMeans(const int* piResidues, int iResidueNum, const double* pdDivisor,
                                                double* pdMeans) const
{
    // Blocks of rows stay in registers while the residues pass, each row summing in residue order.
    // A cell without a value adds 0, which leaves the sum unchanged: it starts at +0 and so is never -0.
    constexpr int kBlock = 16;
    static_assert(kAAIndexNum % kBlock == 0);
    const double* pdTable = m_vAAIndexByResidue.data();
    for (int r0 = 0; r0 < kAAIndexNum; r0 += kBlock) {
        double adSum[kBlock];
        for (int q = 0; q < kBlock; ++q) {
            adSum[q] = 0.0;
        }
        for (int i = 0; i < iResidueNum; ++i) {
            const double* pdRow = pdTable + static_cast<size_t>(piResidues[i]) * kAAIndexNum + r0;
            for (int q = 0; q < kBlock; ++q) {
                adSum[q] += pdRow[q];
            }
        }
        for (int q = 0; q < kBlock; ++q) {
            pdMeans[r0 + q] = adSum[q] / pdDivisor[r0 + q];
        }
    }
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
    double* pdSinTerm = scratch.m_vSinTerm.data();
    double* pdCosTerm = scratch.m_vCosTerm.data();
    double* pdSin = scratch.m_vSin.data();
    double* pdCos = scratch.m_vCos.data();
    for (int iAngle = 0; iAngle < 3; ++iAngle) {
        const double* pdSinTable = &m_vMomentSin[static_cast<size_t>(iAngle) * kMomentTableSize];
        const double* pdCosTable = &m_vMomentCos[static_cast<size_t>(iAngle) * kMomentTableSize];
        const double dTheta = kAngles[iAngle] * m_dPi / 180.0;
        for (int k = 0; k < iN; ++k) {
            const double h = HydrophobicityOf(strSequence[k]);
            if (k < kMomentTableSize) {
                pdSinTerm[k] = pdSinTable[k] * h;
                pdCosTerm[k] = pdCosTable[k] * h;
            } else {
                pdSinTerm[k] = std::sin(static_cast<double>(k) * dTheta) * h;
                pdCosTerm[k] = std::cos(static_cast<double>(k) * dTheta) * h;
            }
            pdSin[k] = 0.0;
            pdCos[k] = 0.0;
        }
        // Window sums of all positions advance together, each taking its terms left to right.
        for (int d = -kHalf; d <= kHalf; ++d) {
            const int iFirst = std::max(0, -d);
            const int iEnd = std::min(iN, iN - d);
            for (int i = iFirst; i < iEnd; ++i) {
                pdSin[i] += pdSinTerm[i + d];
                pdCos[i] += pdCosTerm[i + d];
            }
        }
        double dTotal = 0.0;
        for (int i = 0; i < iN; ++i) {
            const int n = std::min(i + kHalf, iN - 1) - std::max(0, i - kHalf) + 1;
            double dMoment = std::sqrt(pdSin[i] * pdSin[i] + pdCos[i] * pdCos[i]);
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
    const int* piSize = scratch.m_vWindowSize.data();
    const unsigned char* pCounts = scratch.m_vCounts.data();
    double* pdScore = scratch.m_vSeries.data();
    for (int k = 0; k < iN; ++k) {
        pdScore[k] = 0.0;
    }
    // The inputs in table order, all positions together.
    for (int t = 0; t < 18; ++t) {
        const int iColumn = kProbabilityColumns[t];
        for (int k = 0; k < iN; ++k) {
            pdScore[k] += tables.m_dProbabilityTerm[t][piSize[k]][pCounts[k * kResidueNum + iColumn]];
        }
    }
    for (int k = 0; k < iN; ++k) {
        double s = pdScore[k];
        double z = (scratch.m_vLocalFlexibility[k] - kProbabilityMean[18]) / kProbabilityStdDev[18];
        s += kProbabilityWeight[18] * z;
        z = (scratch.m_vLocalEntropy[k] - kProbabilityMean[19]) / kProbabilityStdDev[19];
        s += kProbabilityWeight[19] * z;
        s += kProbabilityBias;
        pdScore[k] = 1.0 / (std::exp(-s) + 1.0);
    }
    double* pdSmoothed = scratch.m_vSmoothed.data();
    MovingAverage5(pdScore, iN, pdSmoothed);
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
    const int* piSize = scratch.m_vWindowSize.data();
    const unsigned char* pCounts = scratch.m_vCounts.data();

    // Score m of position k at pdSeries[m * N + k]. A letter absent from the window adds coefficient
    // times +0, a signed zero, which leaves a score that started at a non-zero bias unchanged; so only
    // the letters present are visited, in column order, which is the inputs' table order.
    const CLinearInputs& inputs = LinearInputs();
    const unsigned* piPresent = scratch.m_vPresent.data();
    double* pdSeries = scratch.m_vSeries.data();
    for (int k = 0; k < iN; ++k) {
        const double* pdFraction = tables.m_dFraction[piSize[k]];
        const unsigned char* pCount = pCounts + static_cast<size_t>(k) * kResidueNum;
        double adScore[M];
        for (int m = 0; m < M; ++m) {
            adScore[m] = kLinearBias[m];
        }
        for (unsigned iBits = piPresent[k] & inputs.m_iLetters; iBits != 0; iBits &= iBits - 1) {
            const int a = std::countr_zero(iBits);
            const double dInput = pdFraction[pCount[a]];
            const double* pdCoefficient = kLinearCoefficient[inputs.m_aiInputOfLetter[a]];
            for (int m = 0; m < M; ++m) {
                adScore[m] += pdCoefficient[m] * dInput;
            }
        }
        for (int m = 0; m < M; ++m) {
            adScore[m] += kLinearCoefficient[18][m] * scratch.m_vLocalFlexibility[k];
        }
        for (int m = 0; m < M; ++m) {
            adScore[m] += kLinearCoefficient[19][m] * scratch.m_vLocalEntropy[k];
        }
        for (int m = 0; m < M; ++m) {
            pdSeries[static_cast<size_t>(m) * iN + k] = adScore[m];
        }
    }

    // Each score series smoothed, then averaged over the positions.
    double* pdSmoothed = scratch.m_vSmoothed.data();
    for (int m = 0; m < M; ++m) {
        SmoothSymmetricFast(pdSeries + static_cast<size_t>(m) * iN, iN, L, scratch.m_vForward.data(), scratch.m_vBackward.data(), pdSmoothed);
        double dSum = 0.0;
        for (int k = 0; k < iN; ++k) {
            dSum += pdSmoothed[k];
        }
        pOut[m] = dSum / static_cast<double>(iN);
    }
}
