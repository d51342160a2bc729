#pragma once
// One peptide of a run: identified, digested in silico or chosen for the detectability training set.
// It holds data only; the operations on it belong to the stages (placing a peptide in its protein:
// cleavage/PeptideLocation.h; a peptide's context in its protein: detectability/PeptideContext.h).
// A unit that only passes peptides by reference declares `class CPeptide;` instead of including this.
#include <map>
#include <string>
#include <vector>

// A run holds hundreds of thousands of peptides, so the small members are kept together, where no
// padding falls between them.
class CPeptide {
public:
    std::string m_strSequence;
    std::string m_strProteinName;
    std::vector<std::string> m_vProteinNames;
    int m_iProteinIndex = 0;
    int m_iSpectralCount = 0;
    int m_iMCSiteNum = 0;
    bool m_bLocated = false;
    bool m_bIdentified = false;
    bool m_bSelectedAsLow = false;
    char m_cPreResidue = ' ';
    char m_cNextResidue = ' ';
    // Where the in silico digestion found the peptide's first occurrence in its protein (-1 for a
    // peptide that did not come from it): later stages read the place here instead of searching a
    // long protein again from its start for every peptide.
    int m_iDigestStart = -1;
    double m_dCleavagePro = 0.0;
    double m_dLeftSitePro = 0.0;
    double m_dRightSitePro = 0.0;
    // Inner K/R: position inside the peptide -> predicted cleavage probability.
    std::map<int, double> m_mapInnerSitePro;

    void Clear() { *this = CPeptide(); }
};
