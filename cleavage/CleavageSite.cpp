/*
 * Builds one labelled example for a protein position from the residues around it and the
 * observation counts there. MakeCleavageSite takes the window from GetNineMer, then checks the
 * protein's per-position maps against the label and throws CError when they do not fit.
 */
#include "cleavage/CleavageSite.h"

#include "common/Error.h"
#include "common/Number.h"
#include "common/RunReporter.h"
#include "input/Protein.h"

void GetNineMer(const std::string& strSequence, int iPosition, char* pOut)
{
    const long long iLength = static_cast<long long>(strSequence.size());
    for (int k = 0; k < 9; ++k) {
        // Widened to 64 bits before subtracting, so an iPosition near the int minimum cannot
        // overflow. With iPosition 2, k = 0 and 1 give -2 and -1, hence 'ZZ', and k = 4 gives
        // residue 2 itself.
        const long long iIndex = static_cast<long long>(iPosition) - 4 + k;
        pOut[k] = iIndex >= 0 && iIndex < iLength ? strSequence[static_cast<size_t>(iIndex)] : 'Z';
    }
}

std::string GetNineMer(const std::string& strSequence, int iPosition)
{
    // Must already be nine long: writing through data() does not grow a string.
    std::string strNineMer(9, 'Z');
    GetNineMer(strSequence, iPosition, strNineMer.data());
    return strNineMer;
}

namespace {

size_t ListSizeAt(const std::map<int, std::vector<std::string>>& map, int iPosition)
{
    const auto it = map.find(iPosition);
    return it == map.end() ? 0 : it->second.size();
}

size_t ListSizeAt(const std::map<int, std::vector<int>>& map, int iPosition)
{
    const auto it = map.find(iPosition);
    return it == map.end() ? 0 : it->second.size();
}

} // namespace

void MakeCleavageSite(const CProtein& protein, int iPosition, int iLabel, CCleavageSite& site)
{
    // Clears what a reused site held. After a range error only the label is set; after a map error
    // the site is already filled.
    site.Reset();
    site.m_iIfCleavageSite = iLabel;
    // Stricter than GetNineMer, which pads: an empty sequence rejects every position.
    if (iPosition < 0 || static_cast<size_t>(iPosition) >= protein.m_strSequence.size()) {
        throw CError("The index Loc is larger than the length of protein " + protein.m_strProteinName + "\n",
                     EExitStatus::Stopped);
    }
    site.m_strProteinName = protein.m_strProteinName;
    site.m_cNineMer = GetNineMer(protein.m_strSequence, iPosition);
    site.m_iLPeptideNum = ObservationAt(protein.m_vLeftObs, iPosition);
    site.m_iRPeptideNum = ObservationAt(protein.m_vRightObs, iPosition);
    site.m_iMCSiteNum = ObservationAt(protein.m_vMissedCount, iPosition);
    // Only the key's presence is tested, so an empty list passes. Labels other than 1 and 0 get no
    // map check.
    if (iLabel == 1) {
        if (protein.m_mapLeftPeptides.find(iPosition) == protein.m_mapLeftPeptides.end()) {
            throw CError("Can not find position " + IntToString(iPosition) + " in digestion site's left peptides.\n",
                         EExitStatus::Stopped);
        }
        if (protein.m_mapRightPeptides.find(iPosition) == protein.m_mapRightPeptides.end()) {
            throw CError("Can not find position " + IntToString(iPosition) + " in digestion site's right peptides.\n",
                         EExitStatus::Stopped);
        }
    } else if (iLabel == 0) {
        // A K/R that no identified peptide spans has neither list: both count as empty.
        if (ListSizeAt(protein.m_mapMissedPeptides, iPosition) != ListSizeAt(protein.m_mapMissedSiteIndex, iPosition)) {
            throw CError("The size of missing cut peptides does not equal to the size of the missing cut position.\n",
                         EExitStatus::Stopped);
        }
    }
}

