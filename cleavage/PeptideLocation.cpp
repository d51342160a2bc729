#include "cleavage/PeptideLocation.h"

#include "cleavage/CleavageSite.h"
#include "common/Number.h"
#include "common/OutputFile.h"
#include "common/Report.h"

namespace {

inline bool IsCleavageResidue(char c)
{
    return c == 'K' || c == 'R';
}

// The three count tables hold one entry per residue; a protein whose tables were not sized yet gets
// them here, zero-filled, so that no count ever lands outside them.
void SizeObservationTables(CProtein& protein)
{
    const size_t iLength = protein.m_strSequence.size();
    if (protein.m_vLeftObs.size() != iLength) {
        protein.m_vLeftObs.resize(iLength, 0);
    }
    if (protein.m_vRightObs.size() != iLength) {
        protein.m_vRightObs.resize(iLength, 0);
    }
    if (protein.m_vMissedCount.size() != iLength) {
        protein.m_vMissedCount.resize(iLength, 0);
    }
}

} // namespace

void CountInnerSites(CPeptide& peptide)
{
    // A missed site is a K or R anywhere but at the peptide's last residue, where the cut that ended
    // the peptide happened (a following proline changes nothing).
    peptide.m_iMCSiteNum = 0;
    const std::string& strSequence = peptide.m_strSequence;
    const int iLength = static_cast<int>(strSequence.size());
    for (int i = 0; i < iLength - 1; ++i) {
        if (IsCleavageResidue(strSequence[i])) {
            ++peptide.m_iMCSiteNum;
            peptide.m_mapInnerSitePro.emplace(i, 0.0);
        }
    }
}

bool LocatePeptideInProtein(CPeptide& peptide, CProtein& protein)
{
    const std::string& strSequence = peptide.m_strSequence;
    const int iSpectralCount = peptide.m_iSpectralCount;
    SizeObservationTables(protein);
    // An empty sequence cannot be placed anywhere: it is treated as not found.
    const size_t iStart = strSequence.empty() ? std::string::npos : protein.m_strSequence.find(strSequence);
    if (iStart == std::string::npos) {
        Report("Cannot find " + strSequence + " in " + protein.m_strSequence + "\n");
    } else {
        // Only the first occurrence counts.
        const int s = static_cast<int>(iStart);
        const int n = static_cast<int>(strSequence.size());
        const int e = s + n - 1;
        protein.m_vLeftObs[e] += iSpectralCount;
        protein.m_mapLeftPeptides[e].push_back(strSequence);
        if (s >= 1) {
            protein.m_vRightObs[s - 1] += iSpectralCount;
            protein.m_mapRightPeptides[s - 1].push_back(strSequence);
        }
        for (int i = 0; i < n - 1; ++i) {
            if (IsCleavageResidue(strSequence[i])) {
                const int p = s + i;
                protein.m_mapMissedPeptides[p].push_back(strSequence);
                protein.m_mapMissedSiteIndex[p].push_back(i);
                protein.m_vMissedCount[p] += iSpectralCount;
            }
        }
        peptide.m_bLocated = true;
    }
    if (!peptide.m_bLocated) {
        Report("Cannot find " + strSequence + "'s protein " + peptide.m_strProteinName + " in proteins\n");
        return false;
    }
    return true;
}

void LocateIdentifiedPeptides(std::vector<CPeptide>& vIdentifiedPeptides, std::vector<CProtein>& vProteins)
{
    Report("Locate identified peptides in their protein sequence\n");
    for (CProtein& protein : vProteins) {
        SizeObservationTables(protein);
    }
    // Peptides that stay are moved forward over the dropped ones, so the list keeps its order and
    // the whole pass is linear.
    size_t iKept = 0;
    for (size_t i = 0; i < vIdentifiedPeptides.size(); ++i) {
        CPeptide& peptide = vIdentifiedPeptides[i];
        CountInnerSites(peptide);
        const int iProtein = peptide.m_iProteinIndex;
        // An index outside the protein list is handled like a peptide that its protein does not hold.
        const bool bValidIndex = iProtein >= 0 && static_cast<size_t>(iProtein) < vProteins.size();
        if (!bValidIndex || !LocatePeptideInProtein(peptide, vProteins[iProtein])) {
            Report("\tCannot find protein " + peptide.m_strProteinName + " in fasta file\n");
            continue;
        }
        if (iKept != i) {
            vIdentifiedPeptides[iKept] = std::move(peptide);
        }
        ++iKept;
    }
    vIdentifiedPeptides.erase(vIdentifiedPeptides.begin() + static_cast<std::ptrdiff_t>(iKept),
                              vIdentifiedPeptides.end());
}

void ReleaseSiteObservations(std::vector<CProtein>& vProteins)
{
    for (CProtein& protein : vProteins) {
        // Swapped with empty ones: clear() would keep the vectors' capacity.
        std::vector<int>().swap(protein.m_vMissedCount);
        std::vector<int>().swap(protein.m_vLeftObs);
        std::vector<int>().swap(protein.m_vRightObs);
        protein.m_mapMissedPeptides.clear();
        protein.m_mapMissedSiteIndex.clear();
        protein.m_mapLeftPeptides.clear();
        protein.m_mapRightPeptides.clear();
    }
}

void SaveLikelyCleavageSites(const std::string& strPath, const std::vector<CProtein>& vProteins)
{
    COutputFile file;
    if (!file.Open(strPath)) {
        Fatal("Can not open " + strPath + "\n", "Can not open " + strPath, EExitStatus::Stopped);
    }
    WriteConsole("Save K/R's cleavage information into " + strPath + "\n");
    file.Write("Protein name\tPosition\tleft_observations\tright_observations\tmissing cut number\n");
    long long iLineNum = 0;
    for (const CProtein& protein : vProteins) {
        const int iLength = static_cast<int>(protein.m_strSequence.size());
        for (int p = 0; p < iLength; ++p) {
            if (!IsCleavageResidue(protein.m_strSequence[p])) {
                continue;
            }
            std::string& strBuffer = file.Buffer();
            strBuffer += protein.m_strProteinName;
            strBuffer += '\t';
            AppendInt(strBuffer, p);
            strBuffer += '\t';
            AppendInt(strBuffer, ObservationAt(protein.m_vLeftObs, p));
            strBuffer += '\t';
            AppendInt(strBuffer, ObservationAt(protein.m_vRightObs, p));
            strBuffer += '\t';
            AppendInt(strBuffer, ObservationAt(protein.m_vMissedCount, p));
            strBuffer += '\n';
            file.Flushed();
            ++iLineNum;
        }
    }
    file.Close();
    Report("Saved " + std::to_string(iLineNum) + " cleavage sites into " + strPath + "\n");
}
