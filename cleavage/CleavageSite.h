#pragma once
// Labelled example sites of the cleavage training set, the nine-residue window around a protein
// position, and the site files.
#include <cstdint>
#include <string>
#include <vector>

class CPeptide;
class CProtein;

class CRunReporter;

class CCleavageSite {
public:
    // 1 = cleavage site, 0 = likely missed site, 2 = not yet set.
    int m_iIfCleavageSite = 2;
    std::string m_strProteinName;
    // The nine residues centred on the site (GetNineMer).
    std::string m_cNineMer;
    std::int64_t m_iLPeptideNum = 0;
    std::int64_t m_iRPeptideNum = 0;
    int m_iMCSiteNum = 0;

    void Reset() { *this = CCleavageSite(); }
};

// The nine residues centred on position iPosition of the sequence: character k is the residue at
// iPosition - 4 + k, or 'Z' where that lies outside the sequence. iPosition may be -1 (the window in
// front of a protein's first residue) or any other value.
std::string GetNineMer(const std::string& strSequence, int iPosition);
// The same into nine characters at pOut, for the hot loops.
void GetNineMer(const std::string& strSequence, int iPosition, char* pOut);

// The observation count of a protein at a position; 0 where the count table does not reach.
inline int ObservationAt(const std::vector<int>& vCounts, int iPosition)
{
    return iPosition >= 0 && static_cast<size_t>(iPosition) < vCounts.size() ? vCounts[iPosition] : 0;
}

// Fills site from the protein's observations at iPosition with label iLabel (1 cleavage site,
// 0 likely missed site). A position past the sequence end, a cleavage site without left or right
// peptides and a missed site whose peptide and index lists disagree end the run (status -1).
void MakeCleavageSite(const CProtein& protein, int iPosition, int iLabel, CCleavageSite& site);

