#pragma once
// Records for unit tests, with only the fields a test states set; everything else as constructed.
#include <string>

#include "input/Records.h"

namespace testsupport {

inline CProtein MakeProtein(const std::string& strName, const std::string& strSequence, bool bSelected = false)
{
    CProtein protein;
    protein.m_strProteinName = strName;
    protein.m_strSequence = strSequence;
    protein.m_bSelected = bSelected;
    return protein;
}

// A protein whose left, right and missed-cleavage observations are all zero, one per residue.
inline CProtein MakeObservedProtein(const std::string& strName, const std::string& strSequence, bool bSelected = false)
{
    CProtein protein = MakeProtein(strName, strSequence, bSelected);
    protein.m_vLeftObs.assign(strSequence.size(), 0);
    protein.m_vRightObs.assign(strSequence.size(), 0);
    protein.m_vMissedCount.assign(strSequence.size(), 0);
    return protein;
}

inline CPeptide MakePeptide(const std::string& strSequence, const std::string& strProtein, double dCleavagePro = 0.0,
                            int iSpectralCount = 0)
{
    CPeptide peptide;
    peptide.m_strSequence = strSequence;
    peptide.m_strProteinName = strProtein;
    peptide.m_dCleavagePro = dCleavagePro;
    peptide.m_iSpectralCount = iSpectralCount;
    return peptide;
}

} // namespace testsupport
