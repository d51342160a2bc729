#pragma once
// What a peptide form tells of its retention on a reversed-phase column. Retention is close to a sum
// of residue contributions (a hydrophobic residue holds the peptide longer): the features start with
// the columns of the additive model, on which the model fits one coefficient each: the residue
// counts, the length and its logarithm (a long peptide retains less per residue than the sum says),
// the modifications of each kind, and the residue at each of the first three and last three places
// (the free amino and carboxyl groups shield or expose the residues near them; a basic residue next
// to the N-terminus lowers retention more than one in the middle), one column per residue and place.
// The retention-coefficient sums of the whole peptide and of its end places, then the feature
// calculator's composition, index and charge features follow, for the trees alone.
#include <string>
#include <vector>

#include "retention/PeptideForms.h"

class CFeatureCalculator;

class CRetentionFeatures {
public:
    // The places at each end whose residue is a feature.
    static constexpr int kEndPlaces = 3;
    // The columns before the end places' residues: the 20 residue counts, the length and its
    // logarithm, and the modification counts.
    static constexpr int kCompositionColumnNum = 20 + 2 + kModificationKindNum;
    // The columns of the linear term: the composition, then one per residue at each end place.
    static constexpr int kLinearColumnNum = kCompositionColumnNum + 2 * kEndPlaces * 20;
    // The columns computed from the form here, before the calculator's.
    static constexpr int kSequenceColumnNum = kLinearColumnNum + 1 + 2 * kEndPlaces;

    // pCalculator may be null: the sequence features alone (the calculator must outlive this).
    explicit CRetentionFeatures(const CFeatureCalculator* pCalculator);

    int ColumnNum() const { return static_cast<int>(m_vNames.size()); }
    const std::vector<std::string>& Names() const { return m_vNames; }
    // The features of one form (a plain sequence, a form's text or an engine's modified sequence)
    // into pOut[0 .. ColumnNum()-1]; a residue outside the 20 counts nowhere, and a text that is no
    // modified sequence counts as its letters alone.
    void Calculate(const std::string& strForm, float* pOut) const;
    // The features of the forms, row after row.
    std::vector<float> Rows(const std::vector<std::string>& vForms) const;

private:
    const CFeatureCalculator* m_pCalculator;
    std::vector<std::string> m_vNames;
};

// The sum of the residues' retention coefficients on reversed-phase columns with trifluoroacetic acid
// (Guo, Mant, Taneja, Parker and Hodges, J Chromatogr 359 (1986) 499-518), the hydrophobicity sum
// of the classic retention calculators: what the baseline fits a line to.
double HydrophobicitySum(const std::string& strSequence);
