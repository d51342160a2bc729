// The feature vector in one pass per part, without allocation once a thread's scratch space is large
// enough. Every sum keeps the order of the plain operations (residues in sequence order, filter terms
// with j ascending, model inputs in table order); only independent sums are interleaved, and
// quantities that are exact in any order (window counts) are kept as integers.
//
// Two facts let the sums run in fixed-size blocks. A sum that starts at +0 and adds terms in order is
// never -0 (x + y is -0 only when both are -0), so adding a +0 term leaves it unchanged. Hence:
// - series are padded with zeros on both sides, and a window clipped at a sequence end may run over
//   the padding: the extra terms are +0;
// - terms that are +0 by construction (a letter absent from a window) may be left out.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "features/FeatureCalculator.h"
#include "features/ProfileModels.h"

using namespace profilemodel;

namespace {

// ----- residue groups of the peptide features

enum : unsigned {
    kNonpolar = 1u << 0,       // F A L M I W P V
    kPolar = 1u << 1,          // D E R K H C G Q N S Y T
    kPolarUncharged = 1u << 2, // C G Q N S Y T
    kCharged = 1u << 3,        // D E R K H
    kBasic = 1u << 4,          // R K H
    kMILKRFYW = 1u << 5,
    kCPTDNAGS = 1u << 6,
    kCleavageSite = 1u << 7, // K R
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
constexpr int kSmallSide = 2 * kProbabilityFilterLength;

struct CProfileTables {
    // The local fraction of a residue seen c times in a window of n positions, as the smoothing filter
    // computes it, and that fraction's entropy term p * log2(1 / p).
    double m_dFraction[kTableSide][kTableSide] = {};
    double m_dEntropyTerm[kTableSide][kTableSide] = {};
    // Weighted standardized composition inputs t of the logistic model, for windows n of up to 5.
    double m_dProbabilityTerm[kSmallSide][18][kSmallSide] = {};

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
        for (int n = 1; n < kSmallSide; ++n) {
            for (int t = 0; t < 18; ++t) {
                for (int c = 0; c <= n; ++c) {
                    const double z = (m_dFraction[n][c] - kProbabilityMean[t]) / kProbabilityStdDev[t];
                    m_dProbabilityTerm[n][t][c] = kProbabilityWeight[t] * z;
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

// Window flexibility: the nine weights, and for a window with l residues on the left and r on the
// right the factor 5.25 / (sum of the weights used), the weights summed left to right.
constexpr double kFlexibilityWeights[9] = {0.25, 0.4375, 0.625, 0.8125, 1.0, 0.8125, 0.625, 0.4375, 0.25};

struct CFlexibilityFactors {
    double m_dFactor[5][5] = {};
    CFlexibilityFactors()
    {
        for (int l = 0; l <= 4; ++l) {
            for (int r = 0; r <= 4; ++r) {
                double dWeightSum = 0.0;
                for (int k = -l; k <= r; ++k) {
                    dWeightSum += kFlexibilityWeights[4 + k];
                }
                m_dFactor[l][r] = 5.25 / dWeightSum;
            }
        }
    }
};

const CFlexibilityFactors& FlexibilityFactors()
{
    static const CFlexibilityFactors s_factors;
    return s_factors;
}

// ----- two builds of the hot loops

// The feature vector is built twice, for any x86-64 processor and for those with AVX2 (four lanes
// per instruction instead of two), and the first call picks the one the processor runs. The helpers
// are inlined into each build, so each is compiled for its target.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define ORVAN_WIDE_BUILD 1
#define ORVAN_INLINED __attribute__((always_inline)) inline
#else
#define ORVAN_WIDE_BUILD 0
#define ORVAN_INLINED inline
#endif

// ----- per-thread scratch space

// Positions are computed in blocks of this many.
constexpr int kBlock = 8;
// Zeros kept on each side of a padded series: wider than any half window plus a block.
constexpr int kPad = 32;
static_assert(kPad >= kLinearFilterLength - 1 + kBlock);

// Doubles added lane by lane: each lane is an ordinary double addition, so a block of positions (or
// index rows) advances together while every single sum keeps its own order. The lanes are two
// doubles on any x86-64 processor and four where it has AVX2 (the same operations lane by lane, and
// no product fused into a sum without FMA: the same values bit for bit).
using V2 = double __attribute__((vector_size(16)));
using V4 = double __attribute__((vector_size(32)));

// Four-lane vectors are passed by value only to helpers inlined into the AVX2 build, never through
// a call whose ABI (which differs with AVX) would matter.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

template <class V> constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(double));

template <class V> ORVAN_INLINED V LoadLanes(const double* p)
{
    V v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

template <class V> ORVAN_INLINED void StoreLanes(double* p, V v)
{
    std::memcpy(p, &v, sizeof(v));
}

// A block of kBlock sums as groups of lanes, each started at 0.
template <class V> struct CBlockSums {
    static constexpr int kGroups = kBlock / kLanes<V>;
    V m_aSums[kGroups];
    ORVAN_INLINED CBlockSums()
    {
        for (V& v : m_aSums) {
            v = V{} + 0.0;
        }
    }
    // Adds x[0 .. kBlock - 1] to the sums.
    ORVAN_INLINED void Add(const double* pdX)
    {
        for (int i = 0; i < kGroups; ++i) {
            m_aSums[i] += LoadLanes<V>(pdX + kLanes<V> * i);
        }
    }
    // Adds w * x[0 .. kBlock - 1] to the sums.
    ORVAN_INLINED void AddScaled(double w, const double* pdX)
    {
        const V vW = V{} + w;
        for (int i = 0; i < kGroups; ++i) {
            m_aSums[i] += vW * LoadLanes<V>(pdX + kLanes<V> * i);
        }
    }
    ORVAN_INLINED void Store(double* pdOut) const
    {
        for (int i = 0; i < kGroups; ++i) {
            StoreLanes<V>(pdOut + kLanes<V> * i, m_aSums[i]);
        }
    }
    // The sums divided lane by lane by pdDivisor[0 .. kBlock - 1], to pdOut.
    ORVAN_INLINED void StoreDivided(const double* pdDivisor, double* pdOut) const
    {
        for (int i = 0; i < kGroups; ++i) {
            StoreLanes<V>(pdOut + kLanes<V> * i, m_aSums[i] / LoadLanes<V>(pdDivisor + kLanes<V> * i));
        }
    }
};

// A series with kPad zeros before its first value and at least kPad after its last.
class CPaddedSeries {
public:
    double* Prepare(int iN)
    {
        const size_t iSize = static_cast<size_t>(iN) + 2 * kPad;
        if (m_vValues.size() < iSize) {
            m_vValues.assign(std::max<size_t>(iSize, 256), 0.0);
        }
        double* p = m_vValues.data() + kPad;
        std::fill(p + iN, p + iN + kPad, 0.0);
        return p; // the front padding is never written
    }
    // The series as the last Prepare left it.
    double* Data() { return m_vValues.data() + kPad; }

private:
    std::vector<double> m_vValues;
};

struct CScratch {
    std::vector<int> m_vResidueList;      // residue indexes of the peptide's standard residues
    std::vector<double> m_vIndexDivisor;  // per index row: how many residues have a value
    std::vector<signed char> m_vResidue;  // residue index per position, -1 for others
    std::vector<unsigned char> m_vCounts; // 20 window counts per position
    std::vector<int> m_vWindowSize;
    std::vector<unsigned> m_vPresent; // per position: bit a set when residue a is in the window
    std::vector<double> m_vLocalFlexibility;
    std::vector<double> m_vLocalEntropy;
    std::vector<double> m_vForward;
    std::vector<double> m_vBackward;
    std::vector<double> m_vSmoothed;
    std::vector<double> m_vSin;
    std::vector<double> m_vCos;
    CPaddedSeries m_flexibility23; // window-flexibility scale per position
    CPaddedSeries m_flexibility20; // profile flexibility per position
    CPaddedSeries m_sinTerm;
    CPaddedSeries m_cosTerm;
    CPaddedSeries m_aScore[kLinearScoreNum];

    void Fit(size_t n)
    {
        if (m_vIndexDivisor.empty()) {
            m_vIndexDivisor.resize(kAminoAcidIndexRows);
        }
        // Blocks may run up to kBlock - 1 positions past the end.
        const size_t m = n + kBlock;
        if (m_vResidue.size() < m) {
            const size_t iSize = std::max<size_t>(m, 128);
            m_vResidueList.resize(iSize);
            m_vResidue.resize(iSize);
            m_vCounts.resize(iSize * kStandardResidueNum);
            m_vWindowSize.resize(iSize);
            m_vPresent.resize(iSize);
            m_vLocalFlexibility.resize(iSize);
            m_vLocalEntropy.resize(iSize);
            m_vForward.resize(iSize);
            m_vBackward.resize(iSize);
            m_vSmoothed.resize(iSize);
            m_vSin.resize(iSize);
            m_vCos.resize(iSize);
        }
    }
};

CScratch& Scratch(size_t n)
{
    thread_local CScratch t_scratch;
    t_scratch.Fit(n);
    return t_scratch;
}

// Filter sums of a padded series x of N values for the coefficients (0.5, 1, ..., 1) of length L:
// forward F[k] = 0.5 x[k] + x[k - 1] + ... + x[k - (L - 1)] and backward
// B[k] = 0.5 x[k] + x[k + 1] + ... + x[k + (L - 1)], each added from 0 in that order; the terms past
// the sequence ends are padding zeros.
template <int L, class V> ORVAN_INLINED void FilterSums(const double* pdX, int iN, double* pdF, double* pdB)
{
    for (int k = 0; k < iN; k += kBlock) {
        CBlockSums<V> forward;
        forward.AddScaled(0.5, pdX + k);
        CBlockSums<V> backward = forward;
        for (int j = 1; j < L; ++j) {
            forward.Add(pdX + k - j);
        }
        for (int j = 1; j < L; ++j) {
            backward.Add(pdX + k + j);
        }
        forward.Store(pdF + k);
        backward.Store(pdB + k);
    }
}

// The symmetric smoothing of a padded series x of N values with filter length L, written to pdS.
template <int L, class V> ORVAN_INLINED void SmoothSymmetricFast(const double* pdX, int iN, CScratch& scratch, double* pdS)
{
    double* pdForward = scratch.m_vForward.data();
    double* pdBackward = scratch.m_vBackward.data();
    FilterSums<L, V>(pdX, iN, pdForward, pdBackward);
    for (int k = 0; k < iN; ++k) {
        // The filter's response to ones: 0.5 plus one per further term inside the sequence, each side.
        const double dNormalizer = ((0.5 + std::min(k, L - 1)) + (0.5 + std::min(iN - 1 - k, L - 1))) * 0.5;
        pdS[k] = ((pdForward[k] + pdBackward[k]) * 0.5) / dNormalizer;
    }
}

// Sums of a padded series x over the windows k - half .. k + half, each added from 0 left to right.
template <int kHalf, class V> ORVAN_INLINED void WindowSums(const double* pdX, int iN, double* pdSum)
{
    for (int k = 0; k < iN; k += kBlock) {
        CBlockSums<V> sums;
        for (int d = -kHalf; d <= kHalf; ++d) {
            sums.Add(pdX + k + d);
        }
        sums.Store(pdSum + k);
    }
}

// The residue profile of filter length L: window size, residue counts and present letters per
// position (the local composition is count / size, exactly as the smoothing filter computes it), and
// the smoothed flexibility and the entropy of each row.
template <int iL, class V> ORVAN_INLINED void BuildProfileFast(CScratch& scratch, const double* pdFlexibility, int iN)
{
    const CProfileTables& tables = ProfileTables();
    const signed char* piResidue = scratch.m_vResidue.data();
    unsigned char acCount[kStandardResidueNum] = {};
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
                ++acCount[a];
                iPresent |= 1u << a;
            }
        }
        while (iLow < iNewLow) {
            const int a = piResidue[iLow];
            if (a >= 0 && --acCount[a] == 0) {
                iPresent &= ~(1u << a);
            }
            ++iLow;
        }
        const int iSize = iHigh - iLow + 1;
        scratch.m_vWindowSize[k] = iSize;
        scratch.m_vPresent[k] = iPresent;
        std::memcpy(&scratch.m_vCounts[static_cast<size_t>(k) * kStandardResidueNum], acCount, sizeof(acCount));
        // The letters present, in column order; an absent letter's term would be +0.
        const double* pdTerm = tables.m_dEntropyTerm[iSize];
        double dEntropy = 0.0;
        for (unsigned iBits = iPresent; iBits != 0; iBits &= iBits - 1) {
            dEntropy += pdTerm[acCount[std::countr_zero(iBits)]];
        }
        scratch.m_vLocalEntropy[k] = dEntropy;
    }
    SmoothSymmetricFast<iL, V>(pdFlexibility, iN, scratch, scratch.m_vLocalFlexibility.data());
}

} // namespace

// ---------------------------------------------------------------------------------------------------

template <class V>
ORVAN_INLINED void CFeatureCalculator::CalculateSequenceFeatures(std::string_view strPeptide, double* pOut) const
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
    AccumulateAAIndexMeans<V>(piResidues, iStandard, pdDivisor, pOut + kPosAAIndexMeans);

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

template <class V>
ORVAN_INLINED void CFeatureCalculator::AccumulateAAIndexMeans(const int* piResidues, int iResidueNum,
                                                              const double* pdDivisor, double* pdMeans) const
{
    // Blocks of rows stay in registers while the residues pass, each row summing in residue order.
    // A cell without a value adds +0, which leaves the sum unchanged.
    constexpr int kRows = 2 * kBlock;
    static_assert(kAAIndexNum % kRows == 0);
    const double* pdTable = m_vAAIndexByResidue.data();
    for (int r0 = 0; r0 < kAAIndexNum; r0 += kRows) {
        CBlockSums<V> low;
        CBlockSums<V> high;
        for (int i = 0; i < iResidueNum; ++i) {
            const double* pdRow = pdTable + static_cast<size_t>(piResidues[i]) * kAAIndexNum + r0;
            low.Add(pdRow);
            high.Add(pdRow + kBlock);
        }
        low.StoreDivided(pdDivisor + r0, pdMeans + r0);
        high.StoreDivided(pdDivisor + r0 + kBlock, pdMeans + r0 + kBlock);
    }
}

template <class V>
ORVAN_INLINED void CFeatureCalculator::CalculateContextFeatures(std::string_view strSequence, double* pOut) const
{
    CScratch& scratch = Scratch(strSequence.size());
    const int iN = static_cast<int>(strSequence.size());
    double* pdFlexibility23 = scratch.m_flexibility23.Prepare(iN);
    double* pdFlexibility20 = scratch.m_flexibility20.Prepare(iN);
    for (int k = 0; k < iN; ++k) {
        const int a = StandardResidueIndex(strSequence[k]);
        scratch.m_vResidue[k] = static_cast<signed char>(a);
        pdFlexibility23[k] = FlexibilityOf(strSequence[k]);
        // The profile knows the twenty standard letters only; any other character counts 0.
        pdFlexibility20[k] = a >= 0 ? FlexibilityScale[a] : 0.0;
    }

    // Window flexibility: weighted sums of the nine-residue windows (the weights of positions past an
    // end meet padding zeros), scaled by the weights actually inside the sequence.
    const CFlexibilityFactors& factors = FlexibilityFactors();
    double* pdSum = scratch.m_vSmoothed.data();
    for (int g = 0; g < iN; g += kBlock) {
        CBlockSums<V> sums;
        for (int d = -4; d <= 4; ++d) {
            sums.AddScaled(kFlexibilityWeights[4 + d], pdFlexibility23 + g + d);
        }
        sums.Store(pdSum + g);
    }
    double dTotal = 0.0;
    for (int g = 0; g < iN; ++g) {
        dTotal += pdSum[g] * factors.m_dFactor[std::min(g, 4)][std::min(iN - 1 - g, 4)];
    }
    pOut[0] = dTotal / iN;

    CalculateMomentsFast<V>(strSequence, pOut + 1);
    pOut[4] = CalculateProfileProbabilityFast<V>(strSequence);
    CalculateLinearProfileScoresFast<V>(strSequence, pOut + 5);
}

template <class V>
ORVAN_INLINED void CFeatureCalculator::CalculateMomentsFast(std::string_view strSequence, double* pOut) const
{
    // Window 11 at the angles 100, 160 and 120 degrees (the tables' order).
    static constexpr double kAngles[3] = {100.0, 160.0, 120.0};
    static constexpr double kWindow = 11.0;
    static constexpr int kHalf = 5;
    CScratch& scratch = Scratch(strSequence.size());
    const int iN = static_cast<int>(strSequence.size());
    double* pdSinTerm = scratch.m_sinTerm.Prepare(iN);
    double* pdCosTerm = scratch.m_cosTerm.Prepare(iN);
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
        }
        // The window sums start with the padding zeros before a clipped window: 0 + 0 + x is x, also
        // for x = -0 (0 + -0 is +0, as it is in a sum started at 0).
        WindowSums<kHalf, V>(pdSinTerm, iN, pdSin);
        WindowSums<kHalf, V>(pdCosTerm, iN, pdCos);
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

template <class V>
ORVAN_INLINED double CFeatureCalculator::CalculateProfileProbabilityFast(std::string_view strSequence) const
{
    const CProfileTables& tables = ProfileTables();
    CScratch& scratch = Scratch(strSequence.size());
    const int iN = static_cast<int>(strSequence.size());
    BuildProfileFast<kProbabilityFilterLength, V>(scratch, scratch.m_flexibility20.Data(), iN);
    const int* piSize = scratch.m_vWindowSize.data();
    const unsigned char* pCounts = scratch.m_vCounts.data();
    double* pdProbability = scratch.m_vForward.data();
    for (int k = 0; k < iN; ++k) {
        // The inputs in table order; every composition input counts, absent letters included.
        const double(*pdTerm)[kSmallSide] = tables.m_dProbabilityTerm[piSize[k]];
        const unsigned char* pCount = pCounts + static_cast<size_t>(k) * kResidueNum;
        double s = 0.0;
        for (int t = 0; t < 18; ++t) {
            s += pdTerm[t][pCount[kProbabilityColumns[t]]];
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

template <class V>
ORVAN_INLINED void CFeatureCalculator::CalculateLinearProfileScoresFast(std::string_view strSequence, double* pOut) const
{
    constexpr int M = kLinearScoreNum;
    constexpr int L = kLinearFilterLength;
    const CProfileTables& tables = ProfileTables();
    CScratch& scratch = Scratch(strSequence.size());
    const int iN = static_cast<int>(strSequence.size());
    BuildProfileFast<L, V>(scratch, scratch.m_flexibility20.Data(), iN);
    const int* piSize = scratch.m_vWindowSize.data();
    const unsigned char* pCounts = scratch.m_vCounts.data();

    // A letter absent from the window adds coefficient times +0, a signed zero, which leaves a score
    // that started at a non-zero bias unchanged; so only the letters present are visited, in column
    // order, which is the inputs' table order.
    const CLinearInputs& inputs = LinearInputs();
    const unsigned* piPresent = scratch.m_vPresent.data();
    double* apdScore[M];
    for (int m = 0; m < M; ++m) {
        apdScore[m] = scratch.m_aScore[m].Prepare(iN);
    }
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
            apdScore[m][k] = adScore[m];
        }
    }

    // Each score series smoothed, then averaged over the positions.
    double* pdSmoothed = scratch.m_vSmoothed.data();
    for (int m = 0; m < M; ++m) {
        SmoothSymmetricFast<L, V>(apdScore[m], iN, scratch, pdSmoothed);
        double dSum = 0.0;
        for (int k = 0; k < iN; ++k) {
            dSum += pdSmoothed[k];
        }
        pOut[m] = dSum / static_cast<double>(iN);
    }
}

template <class V>
ORVAN_INLINED void CFeatureCalculator::CalculateAll(std::string_view strPeptide, std::string_view strExtendedSeq,
                                                    double* pOut) const
{
    CalculateSequenceFeatures<V>(strPeptide, pOut);
    CalculateContextFeatures<V>(strExtendedSeq, pOut + kPosFlexibility);
}

#if ORVAN_WIDE_BUILD
// AVX2 without FMA: wider lanes, and no product fused into a sum.
__attribute__((target("avx2"), flatten)) void
CFeatureCalculator::CalculateAllWide(std::string_view strPeptide, std::string_view strExtendedSeq, double* pOut) const
{
    CalculateAll<V4>(strPeptide, strExtendedSeq, pOut);
}
#else
void CFeatureCalculator::CalculateAllWide(std::string_view strPeptide, std::string_view strExtendedSeq, double* pOut) const
{
    CalculateAll<V2>(strPeptide, strExtendedSeq, pOut);
}
#endif

namespace {

bool WideLanes()
{
#if ORVAN_WIDE_BUILD
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

} // namespace

void CFeatureCalculator::CalculatePeptideFeatures(const std::string& strPeptide, const std::string& strExtendedSeq,
                                                  double* pOut) const
{
    CalculatePeptideFeatures(strPeptide, strExtendedSeq, pOut, ELanes::Widest);
}

void CFeatureCalculator::CalculatePeptideFeatures(const std::string& strPeptide, const std::string& strExtendedSeq,
                                                  double* pOut, ELanes eLanes) const
{
    static const bool s_bWide = WideLanes();
    if (s_bWide && eLanes == ELanes::Widest) {
        CalculateAllWide(strPeptide, strExtendedSeq, pOut);
    } else {
        CalculateAll<V2>(strPeptide, strExtendedSeq, pOut);
    }
}
