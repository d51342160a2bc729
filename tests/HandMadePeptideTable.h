#pragma once
// A hand-made peptide table over one protein, shared by the unit and end-to-end tests of the cleavage
// sites counted from an engine's table.
#include <string>

#include "tests/TestSupport.h"

namespace handmadetable {

using namespace testsupport;

// The hand-made protein: K/R at positions 3, 8, 13 and 18.
//   position  0         1
//             01234567890123456789
const std::string kProtein = "GMAKLDNPRYVGSKHWETRQ";

// Residues iFrom .. iFrom + iLength - 1 of the protein, '_' outside it, as the search engine pads.
inline std::string Residues(int iFrom, int iLength)
{
    std::string str;
    for (int i = iFrom; i < iFrom + iLength; ++i) {
        str += i >= 0 && i < static_cast<int>(kProtein.size()) ? kProtein[static_cast<size_t>(i)] : '_';
    }
    return str;
}

// A row of the peptide starting at iStart with iLength residues: 8 residues on each side of each end
// in the windows (the older tables' width).
inline std::string Row(int iStart, int iLength, const std::string& strProteins, const std::string& strIds,
                       const std::string& strReverse = "", const std::string& strContaminant = "")
{
    return Residues(iStart, iLength) + "\t" + Residues(iStart - 8, 16) + "\t" + Residues(iStart + iLength - 8, 16) + "\t" +
           strProteins + "\t" + strReverse + "\t" + strContaminant + "\t" + strIds + "\r\n";
}

const std::string kHeader = "Sequence\tN-term cleavage window\tC-term cleavage window\tProteins\tReverse\t"
                            "Potential contaminant\tMS/MS IDs\r\n";

// Observations, each weighted by the row's spectral count (entries of MS/MS IDs):
//   LDNPRYVGSK (4-13, 2 spectra): right of 3 +2, across 8 +2, left of 13 +2
//   HWETRQ (14-19, 1):            right of 13 +1, across 18 +1
//   GMAK (0-3, 3):                left of 3 +3 (it starts the protein: no site before it)
//   GSKHWETRQ (11-19, 1):         across 13 +1, across 18 +1 (kept: P1 is left beside the contaminant)
//   LDNPR (4-8, no spectrum):     adds 0 to right of 3 and left of 8
// So site 3 is cut on both sides (left 3, right 2), site 8 and site 18 are only run across (2 each),
// site 13 is both cut (left 2, right 1) and run across (1): clear in neither class.
inline std::string HandMadeTable()
{
    return kHeader + Row(4, 10, "P1", "1;2") + Row(14, 6, "P1", "3") + Row(0, 4, "P1", "4;5;6") +
           Row(11, 9, "CON__X;P1", "7") +
           Row(4, 5, "P1", "")
           // skipped: a decoy, a flagged contaminant, contaminant accessions only, no protein at all
           + Row(4, 5, "", "8", "+") + Row(4, 5, "P1", "9", "", "+") + Row(4, 5, "CON__X;CON__Y", "10") +
           Row(4, 5, "", "11")
           // windows the engine could not fill: used, but no site can be read from them
           + "YVGSK\t________________\t________________\tP1\t\t\t12\r\n"
           // a row cut short, and a row whose windows belong to another peptide
           + "LDNPR\tKLDNPR\r\n" + "LDNPR\t" + Residues(6, 16) + "\t" + Residues(1, 16) + "\tP1\t\t\t13\r\n" + "\r\n";
}

} // namespace handmadetable
