// Features of the peptide alone: counts of residue groups, mass, composition and its entropy, net
// charge and the means of the amino-acid indices. Every sum runs from the first to the last character.
#include <cmath>

#include "tests/reference/ReferenceFeatures.h"

namespace {
bool IsOneOf(char c, std::string_view strSet)
{
    return strSet.find(c) != std::string_view::npos;
}

int CountOf(const std::string& strSequence, std::string_view strSet)
{
    int iCount = 0;
    for (char c : strSequence) {
        if (IsOneOf(c, strSet)) {
            ++iCount;
        }
    }
    return iCount;
}
} // namespace

int CReferenceFeatureCalculator::CountMissedCleavageSites(const std::string& strSequence) const
{
    // Trypsin cuts after K or R; such a residue anywhere but at the end is a missed site, whatever
    // follows it.
    int iCount = 0;
    for (size_t i = 0; i + 1 < strSequence.size(); ++i) {
        if (strSequence[i] == 'K' || strSequence[i] == 'R') {
            ++iCount;
        }
    }
    return iCount;
}

double CReferenceFeatureCalculator::CalculatePeptideMass(const std::string& strSequence) const
{
    double dMass = m_dWaterMass;
    for (char c : strSequence) {
        const int a = StandardResidueIndex(c);
        if (a >= 0) {
            dMass += m_dResidueMass[a];
        }
    }
    return dMass;
}

std::vector<double> CReferenceFeatureCalculator::CalculateComposition(const std::string& strSequence,
                                                                      const std::string& strAlphabet) const
{
    int aiCount[256] = {};
    for (char c : strSequence) {
        ++aiCount[static_cast<unsigned char>(c)];
    }
    std::vector<double> vComposition(strAlphabet.size(), 0.0);
    for (size_t i = 0; i < strAlphabet.size(); ++i) {
        const int iCount = aiCount[static_cast<unsigned char>(strAlphabet[i])];
        if (iCount != 0) {
            vComposition[i] = static_cast<double>(iCount) / static_cast<double>(strSequence.size());
        }
    }
    return vComposition;
}

std::vector<int> CReferenceFeatureCalculator::GetResidueIndexes(const std::string& strSequence) const
{
    std::vector<int> vIndexes;
    vIndexes.reserve(strSequence.size());
    for (char c : strSequence) {
        const int a = StandardResidueIndex(c);
        if (a >= 0) {
            vIndexes.push_back(a);
        }
    }
    return vIndexes;
}

std::vector<double> CReferenceFeatureCalculator::CalculateAAIndexMeans(const std::string& strSequence) const
{
    const std::vector<int> vIndexes = GetResidueIndexes(strSequence);
    std::vector<double> vMeans(kAAIndexNum);
    for (int r = 0; r < kAAIndexNum; ++r) {
        double dSum = 0.0;
        int n = 0;
        for (int a : vIndexes) {
            if (m_bAAIndexAvailable[r][a] == 1) {
                dSum += m_dAAIndex[r][a];
                ++n;
            }
        }
        // No value at all (no standard residue, only "NA" cells, or a row the file did not give)
        // leaves 0 / 0: the mean is not a number.
        vMeans[r] = dSum / static_cast<double>(n);
    }
    return vMeans;
}

double CReferenceFeatureCalculator::CalculateNetCharge(const std::string& strSequence, double dPH) const
{
    // Henderson-Hasselbalch: basic groups add their protonated fraction, acidic groups subtract their
    // deprotonated fraction; both termini always count.
    const double h = std::pow(10.0, dPH);
    double dCharge = std::pow(10.0, m_dPKaNTerm) / (std::pow(10.0, m_dPKaNTerm) + h) - h / (std::pow(10.0, m_dPKaCTerm) + h);
    for (char c : strSequence) {
        double dPKa = 0.0;
        switch (c) {
        case 'R':
            dPKa = m_dPKaR;
            break;
        case 'K':
            dPKa = m_dPKaK;
            break;
        case 'H':
            dPKa = m_dPKaH;
            break;
        case 'C':
            dPKa = m_dPKaC;
            break;
        case 'D':
            dPKa = m_dPKaD;
            break;
        case 'E':
            dPKa = m_dPKaE;
            break;
        case 'Y':
            dPKa = m_dPKaY;
            break;
        default:
            continue;
        }
        if (c == 'R' || c == 'K' || c == 'H') {
            dCharge += std::pow(10.0, dPKa) / (std::pow(10.0, dPKa) + h);
        } else {
            dCharge -= h / (std::pow(10.0, dPKa) + h);
        }
    }
    return dCharge;
}

int CReferenceFeatureCalculator::CountNonpolarResidues(const std::string& strSequence) const
{
    return CountOf(strSequence, "FALMIWPV");
}

int CReferenceFeatureCalculator::CountPolarResidues(const std::string& strSequence) const
{
    return CountOf(strSequence, "DERKHCGQNSYT");
}

int CReferenceFeatureCalculator::CountPolarUnchargedResidues(const std::string& strSequence) const
{
    return CountOf(strSequence, "CGQNSYT");
}

int CReferenceFeatureCalculator::CountChargedResidues(const std::string& strSequence) const
{
    return CountOf(strSequence, "DERKH");
}

int CReferenceFeatureCalculator::CountBasicResidues(const std::string& strSequence) const
{
    return CountOf(strSequence, "RKH");
}

int CReferenceFeatureCalculator::CountUnchargedResidues(const std::string& strSequence) const
{
    // Everything that is not D, E, H, K or R, non-standard characters included.
    return static_cast<int>(strSequence.size()) - CountOf(strSequence, "DEHKR");
}

double CReferenceFeatureCalculator::CalculateMILKRFYWFraction(const std::string& strSequence) const
{
    return static_cast<double>(CountOf(strSequence, "MILKRFYW")) / static_cast<double>(strSequence.size());
}

double CReferenceFeatureCalculator::CalculateCPTDNAGSFraction(const std::string& strSequence) const
{
    return static_cast<double>(CountOf(strSequence, "CPTDNAGS")) / static_cast<double>(strSequence.size());
}

double CReferenceFeatureCalculator::CalculateMeanResidueMass(const std::string& strSequence) const
{
    return CalculatePeptideMass(strSequence) / static_cast<double>(strSequence.size());
}

double CReferenceFeatureCalculator::CalculateCompositionEntropy(const std::vector<double>& vComposition) const
{
    double s = 0.0;
    for (double p : vComposition) {
        if (p != 0.0) { // a NaN fraction is not 0 and makes the entropy NaN
            s += p * std::log(p) / std::log(2.0);
        }
    }
    if (s == 0.0) {
        return 0.0;
    }
    return -s * 1000.0;
}
