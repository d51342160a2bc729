#pragma once
// The precursors and transitions of a targeted assay for one peptide, by the field's conventions:
// the charges the user's data observed (else those whose m/z lies in the instrument's window, 2
// before 3), and per precursor the fragment ions from y3 up to y(n-1) (b ions on request) whose m/z
// lies above the precursor's and inside the product window, ordered by library intensity where a
// library holds the precursor, otherwise by the proline rule and the middle of the series first.
#include <string>
#include <string_view>
#include <vector>

#include "assay/PeptideMasses.h"
#include "assay/SpectralLibrary.h"

class CIonSettings {
public:
    double m_dPrecursorMzMin = 400.0;
    double m_dPrecursorMzMax = 1200.0;
    double m_dProductMzMin = 300.0;
    double m_dProductMzMax = 1500.0;
    int m_iMinIon = 3;     // y3 (and b3) up
    bool m_bBIons = false; // --ions b,y
    int m_iTransitions = 4;
    int m_iMinTransitions = 3;
    bool m_bHeavyK = false;
    bool m_bHeavyR = false;
};

class CPrecursor {
public:
    int m_iCharge = 0;
    double m_dMz = 0.0;
    bool m_bHeavy = false;
    bool m_bFromLibrary = false;
    std::vector<CTransition> m_vTransitions;
};

// A peptide's assay: its light precursors in charge order of preference, each followed by its heavy
// twin when heavy standards are asked for (and its C-terminal residue takes the label); empty with a
// reason when no precursor is usable.
class CPeptideAssay {
public:
    std::vector<CPrecursor> m_vPrecursors;
    std::string m_strReason;
    bool m_bNoPrecursor = false; // no charge in the window (else: too few usable ions)
};

// "y", "b,y" or "y,b"; throws CAssayError otherwise.
bool ParseIonTypes(const std::string& strValue);
// "y3" (or "3") as the smallest ion number; throws CAssayError otherwise.
int ParseMinIon(const std::string& strValue);
// "K,R", "K" or "R"; throws CAssayError otherwise.
void ParseHeavyResidues(const std::string& strValue, bool& bHeavyK, bool& bHeavyR);

// The charges of the peptide's precursors: the observed ones (most spectra first, as given) whose
// m/z lies in the window, or without observed ones 2 then 3 where their m/z lies in it.
std::vector<int> PrecursorCharges(std::string_view strPeptide, const CResidueMasses& masses, bool bCarbamidomethyl,
                                  const std::vector<int>& vObservedCharges, const CIonSettings& settings);

// The usable fragment ions of the light precursor at iCharge, in the order they are to be taken
// (all of them, not cut to settings.m_iTransitions). pLibrary, when not null, is the library's
// ions of this precursor: only those ions are usable, most intense first.
std::vector<CTransition> UsableIons(std::string_view strPeptide, const CResidueMasses& masses, bool bCarbamidomethyl,
                                    int iCharge, const CIonSettings& settings, const std::vector<CLibraryIon>* pLibrary);

CPeptideAssay DesignPeptideAssay(std::string_view strPeptide, const CResidueMasses& masses, bool bCarbamidomethyl,
                                 const std::vector<int>& vObservedCharges, const CIonSettings& settings,
                                 const CSpectralLibrary* pLibrary);

// The heavy label of the peptide's standard: synthetic standards carry it on their C-terminal K or R
// alone (an inner K of a missed cleavage stays light), as Skyline's "C-term K/R" labels do; 0 when
// that residue is not labelled.
double HeavyLabel(std::string_view strPeptide, const CResidueMasses& masses, const CIonSettings& settings);
