#pragma once
// What a peptide's sequence tells of its retention on a reversed-phase column. Retention is close to
// a sum of residue contributions (a hydrophobic residue holds the peptide longer), so the features
// start with the residue counts and the length, on which the model fits one linear term each. The
// residues near either end count differently (the free amino and carboxyl groups shield or expose
// them; a basic residue next to the N-terminus lowers retention more than one in the middle), so the
// residues at the first three and last three places are features of their own. The feature
// calculator's composition, index and charge features follow, when a calculator is given.
#include <string>
#include <vector>

class CFeatureCalculator;

class CRetentionFeatures {
public:
    // The places at each end whose residue is a feature.
    static constexpr int kEndPlaces = 3;
    // The columns of the linear term: the 20 residue counts and the length.
    static constexpr int kLinearColumnNum = 21;
    // The columns computed from the sequence here, before the calculator's.
    static constexpr int kSequenceColumnNum = kLinearColumnNum + 1 + 2 * kEndPlaces + 2 * kEndPlaces * 20;

    // pCalculator may be null: the sequence features alone (the calculator must outlive this).
    explicit CRetentionFeatures(const CFeatureCalculator* pCalculator);

    int ColumnNum() const { return static_cast<int>(m_vNames.size()); }
    const std::vector<std::string>& Names() const { return m_vNames; }
    // The features of one plain sequence into pOut[0 .. ColumnNum()-1]; a residue outside the 20
    // counts nowhere.
    void Calculate(const std::string& strSequence, float* pOut) const;
    // The features of the sequences, row after row.
    std::vector<float> Rows(const std::vector<std::string>& vSequences) const;

private:
    const CFeatureCalculator* m_pCalculator;
    std::vector<std::string> m_vNames;
};

// The sum of the residues' retention coefficients on reversed-phase columns with trifluoroacetic acid
// (Guo, Mant, Taneja, Parker and Hodges, J Chromatogr 359 (1986) 499-518), the hydrophobicity sum
// of the classic retention calculators: what the baseline fits a line to.
double HydrophobicitySum(const std::string& strSequence);
