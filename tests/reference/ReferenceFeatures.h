#pragma once
// The reference feature operations: each feature group of the 587-value vector computed on its own,
// in the plain order of its definition. The run computes the whole vector in one fast pass
// (CFeatureCalculator::CalculatePeptideFeatures); the tests hold that pass to these operations bit for
// bit, and the operations to worked examples.
#include <string>
#include <vector>

#include "features/FeatureCalculator.h"

class CReferenceFeatureCalculator : public CFeatureCalculator {
public:
    using CFeatureCalculator::CalculatePeptideFeatures;
    using CFeatureCalculator::CFeatureCalculator;

    // The 587 features as a vector.
    std::vector<double> CalculatePeptideFeatures(const std::string& strPeptide, const std::string& strExtendedSeq) const;

    // Features of the peptide alone. A non-standard character (X, B, Z, U, lower case, a modification
    // mark) counts in the length and in no residue group but the uncharged one.
    int CountMissedCleavageSites(const std::string& strSequence) const;
    double CalculatePeptideMass(const std::string& strSequence) const;
    std::vector<double> CalculateComposition(const std::string& strSequence, const std::string& strAlphabet) const;
    std::vector<int> GetResidueIndexes(const std::string& strSequence) const;
    std::vector<double> CalculateAAIndexMeans(const std::string& strSequence) const;
    double CalculateNetCharge(const std::string& strSequence, double dPH) const;
    int CountNonpolarResidues(const std::string& strSequence) const;
    int CountPolarResidues(const std::string& strSequence) const;
    int CountPolarUnchargedResidues(const std::string& strSequence) const;
    int CountChargedResidues(const std::string& strSequence) const;
    int CountBasicResidues(const std::string& strSequence) const;
    int CountUnchargedResidues(const std::string& strSequence) const;
    double CalculateMILKRFYWFraction(const std::string& strSequence) const;
    double CalculateCPTDNAGSFraction(const std::string& strSequence) const;
    double CalculateMeanResidueMass(const std::string& strSequence) const;
    double CalculateCompositionEntropy(const std::vector<double>& vComposition) const;

    // Window features of the extended sequence. A character outside a scale counts 0 for that scale.
    double CalculateFlexibility(const std::string& strSequence) const;
    double CalculateHydrophobicMoment(const std::string& strSequence, double dWindow, double dAngle) const;

    // Scores of the fixed residue-profile models over the extended sequence.
    double CalculateProfileProbability(const std::string& strSequence) const;
    std::vector<double> CalculateLinearProfileScores(const std::string& strSequence) const;
};
