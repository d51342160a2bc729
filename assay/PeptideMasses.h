#pragma once
// Monoisotopic masses of peptides and of their y ions, for the transition list of a targeted assay.
// The masses come from a table (data/ResidueMasses.tsv) whose source its provenance note names.
#include <array>
#include <istream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

class CResidueMasses {
public:
    // Reads the table; throws CAssayError naming the file and line of a malformed line or the first
    // missing name.
    static CResidueMasses Read(std::istream& is, const std::string& strPath);
    static CResidueMasses Load(const std::string& strPath);

    // The residue's mass; the residue must be one of the 20 amino acids.
    double Residue(char c) const { return m_adResidue[static_cast<unsigned char>(c)]; }
    double Water() const { return m_dWater; }
    double Proton() const { return m_dProton; }
    double Carbamidomethyl() const { return m_dCarbamidomethyl; }
    // The heavy-isotope labels of the usual internal standards (Unimod 259, 13C(6)15N(2) on K, and
    // 267, 13C(6)15N(4) on R); 0 when the table gives none.
    double HeavyLysine() const { return m_dHeavyLysine; }
    double HeavyArginine() const { return m_dHeavyArginine; }

private:
    std::array<double, 256> m_adResidue{};
    double m_dWater = 0.0;
    double m_dProton = 0.0;
    double m_dCarbamidomethyl = 0.0;
    double m_dHeavyLysine = 0.0;
    double m_dHeavyArginine = 0.0;
};

// One row of a transition list: a y ion of the peptide at one precursor charge.
class CTransition {
public:
    int m_iPrecursorCharge = 0;
    double m_dPrecursorMz = 0.0;
    double m_dProductMz = 0.0;
    int m_iProductCharge = 1;
    int m_iIonLength = 0; // y1, y2, ...
    char m_cIonType = 'y';
    bool m_bHeavy = false;
    // The ion's intensity in the spectral library; NaN when no library gave it.
    double m_dLibraryIntensity = std::numeric_limits<double>::quiet_NaN();
};

// The residue masses of the peptide (carbamidomethyl added to every C when asked), without water.
double ResidueSum(std::string_view strPeptide, const CResidueMasses& masses, bool bCarbamidomethyl);

// (M + z x proton) / z, M the neutral peptide mass (residues plus water).
double PrecursorMz(std::string_view strPeptide, const CResidueMasses& masses, bool bCarbamidomethyl, int iCharge);

// The singly charged y ions of the peptide whose m/z lies above the precursor's at iCharge, from the
// longest (y of length - 1) down, at most iNum of them.
std::vector<CTransition> SelectTransitions(std::string_view strPeptide, const CResidueMasses& masses, bool bCarbamidomethyl,
                                           int iCharge, int iNum);

// The peptide as the transition list names it: "C[+57.021464]" for every C when carbamidomethylated.
std::string ModifiedSequence(std::string_view strPeptide, bool bCarbamidomethyl);
