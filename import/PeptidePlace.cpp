/*
 * Turns a 0-based offset and length into 1-based positions, neighbouring residues and two padded
 * cleavage windows, both cut by the same helper.
 */
#include "import/PeptidePlace.h"

namespace {

// The 2 x iHalf residues around the cut before 0-based position iCut, "_" outside the protein.
std::string Window(std::string_view strProtein, size_t iCut, size_t iHalf)
{
    std::string strWindow(2 * iHalf, '_');
    for (size_t i = 0; i < 2 * iHalf; ++i) {
        // Testing the lower bound first keeps the unsigned subtraction from wrapping. With iCut 0
        // and iHalf 15, slots 0 to 14 stay "_" and slot 15 takes the first residue.
        if (iCut + i >= iHalf && iCut + i - iHalf < strProtein.size()) {
            strWindow[i] = strProtein[iCut + i - iHalf];
        }
    }
    return strWindow;
}

} // namespace

CPeptidePlace PlacePeptide(std::string_view strProtein, size_t iOffset, size_t iLength, size_t iHalf)
{
    CPeptidePlace place;
    place.m_iStart = iOffset + 1;
    place.m_iEnd = iOffset + iLength;
    place.m_cBefore = iOffset > 0 ? strProtein[iOffset - 1] : '-';
    place.m_cAfter = iOffset + iLength < strProtein.size() ? strProtein[iOffset + iLength] : '-';
    place.m_strNTermWindow = Window(strProtein, iOffset, iHalf);
    place.m_strCTermWindow = Window(strProtein, iOffset + iLength, iHalf);
    return place;
}
