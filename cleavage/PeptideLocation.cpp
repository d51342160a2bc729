#include "cleavage/PeptideLocation.h"

#include "cleavage/CleavageSite.h"
#include "common/Error.h"
#include "common/BlockPipeline.h"
#include "common/Number.h"
#include "common/RunReporter.h"
#include "input/Records.h"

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

namespace {

// The start of the peptide's first occurrence in the protein, or npos; an empty sequence cannot be
// placed anywhere and counts as not found.
size_t FindFirstOccurrence(const std::string& strPeptide, const std::string& strProtein)
{
    return strPeptide.empty() ? std::string::npos : strProtein.find(strPeptide);
}

} // namespace

size_t FirstOccurrenceOf(const CPeptide& peptide, const std::string& strProtein)
{
    const std::string& strPeptide = peptide.m_strSequence;
    const size_t iStart = static_cast<size_t>(peptide.m_iDigestStart);
    if (peptide.m_iDigestStart >= 0 && !strPeptide.empty() && iStart <= strProtein.size() &&
        strProtein.compare(iStart, strPeptide.size(), strPeptide) == 0) {
        return iStart;
    }
    return FindFirstOccurrence(strPeptide, strProtein);
}

namespace {

// Adds the peptide's observations at its place iStart in the protein, weighted by its spectral count.
void RecordObservations(const CPeptide& peptide, size_t iStart, CProtein& protein)
{
    const std::string& strSequence = peptide.m_strSequence;
    const int iSpectralCount = peptide.m_iSpectralCount;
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
}

std::string NotInProteinText(const CPeptide& peptide, const CProtein& protein)
{
    return "Cannot find " + peptide.m_strSequence + " in " + protein.m_strSequence + "\n";
}

std::string ProteinWithoutPeptideText(const CPeptide& peptide)
{
    return "Cannot find " + peptide.m_strSequence + "'s protein " + peptide.m_strProteinName + " in proteins\n";
}

std::string DroppedText(const CPeptide& peptide)
{
    return "\tCannot find protein " + peptide.m_strProteinName + " in fasta file\n";
}

// Peptides and proteins per block of work handed to one thread.
constexpr size_t kPeptideBlockSize = 2048;
constexpr size_t kProteinBlockSize = 64;

} // namespace

bool LocatePeptideInProtein(CPeptide& peptide, CProtein& protein, CRunReporter& reporter)
{
    SizeObservationTables(protein);
    const size_t iStart = FindFirstOccurrence(peptide.m_strSequence, protein.m_strSequence);
    if (iStart == std::string::npos) {
        reporter.Report(NotInProteinText(peptide, protein));
    } else {
        RecordObservations(peptide, iStart, protein);
        peptide.m_bLocated = true;
    }
    if (!peptide.m_bLocated) {
        reporter.Report(ProteinWithoutPeptideText(peptide));
        return false;
    }
    return true;
}

void LocateIdentifiedPeptides(std::vector<CPeptide>& vIdentifiedPeptides, std::vector<CProtein>& vProteins, int iThreadNum,
                              CRunReporter& reporter)
{
    reporter.Report("Locate identified peptides in their protein sequence\n");
    const size_t iPeptideNum = vIdentifiedPeptides.size();
    const size_t iProteinNum = vProteins.size();

    // First every peptide is searched in its protein, in blocks of peptides on all threads; the
    // messages of the peptides that are not found come out in list order. A peptide is kept when it
    // was found, or when it had been placed before (a search that fails then changes nothing).
    constexpr size_t kNotFound = std::string::npos;
    std::vector<size_t> vStart(iPeptideNum, kNotFound);
    std::vector<unsigned char> vKept(iPeptideNum, 0);
    const auto fnSearch = [&](CRowBlock& block) {
        for (size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
            CPeptide& peptide = vIdentifiedPeptides[i];
            CountInnerSites(peptide);
            const int iProtein = peptide.m_iProteinIndex;
            // An index outside the protein list is handled like a peptide that its protein does not hold.
            if (iProtein < 0 || static_cast<size_t>(iProtein) >= iProteinNum) {
                block.m_messages.Report(DroppedText(peptide));
                continue;
            }
            const CProtein& protein = vProteins[static_cast<size_t>(iProtein)];
            vStart[i] = FindFirstOccurrence(peptide.m_strSequence, protein.m_strSequence);
            if (vStart[i] == kNotFound) {
                block.m_messages.Report(NotInProteinText(peptide, protein));
                if (!peptide.m_bLocated) {
                    block.m_messages.Report(ProteinWithoutPeptideText(peptide));
                    block.m_messages.Report(DroppedText(peptide));
                    continue;
                }
            } else {
                peptide.m_bLocated = true;
            }
            vKept[i] = 1;
        }
    };
    RunOrderedBlocks(iPeptideNum, kPeptideBlockSize, iThreadNum, fnSearch,
                     [&reporter](CRowBlock& block) { block.m_messages.Emit(reporter); });

    // Then the observations, in blocks of proteins: each protein sizes its count tables and takes its
    // peptides in list order (a counting sort by protein), so its lists come out as a pass over the
    // peptides in order makes them.
    std::vector<size_t> vFirst(iProteinNum + 1, 0);
    for (size_t i = 0; i < iPeptideNum; ++i) {
        if (vStart[i] != kNotFound) {
            ++vFirst[static_cast<size_t>(vIdentifiedPeptides[i].m_iProteinIndex) + 1];
        }
    }
    for (size_t p = 0; p < iProteinNum; ++p) {
        vFirst[p + 1] += vFirst[p];
    }
    std::vector<size_t> vByProtein(vFirst[iProteinNum]);
    {
        std::vector<size_t> vNext(vFirst.begin(), vFirst.end() - 1);
        for (size_t i = 0; i < iPeptideNum; ++i) {
            if (vStart[i] != kNotFound) {
                vByProtein[vNext[static_cast<size_t>(vIdentifiedPeptides[i].m_iProteinIndex)]++] = i;
            }
        }
    }
    const auto fnRecord = [&](CRowBlock& block) {
        for (size_t p = block.m_iBegin; p < block.m_iEnd; ++p) {
            SizeObservationTables(vProteins[p]);
            for (size_t k = vFirst[p]; k < vFirst[p + 1]; ++k) {
                const size_t i = vByProtein[k];
                RecordObservations(vIdentifiedPeptides[i], vStart[i], vProteins[p]);
            }
        }
    };
    RunOrderedBlocks(iProteinNum, kProteinBlockSize, iThreadNum, fnRecord, [](CRowBlock&) {});

    // Peptides that stay are moved forward over the dropped ones, so the list keeps its order and
    // the whole pass is linear.
    size_t iKept = 0;
    for (size_t i = 0; i < iPeptideNum; ++i) {
        if (!vKept[i]) {
            continue;
        }
        if (iKept != i) {
            vIdentifiedPeptides[iKept] = std::move(vIdentifiedPeptides[i]);
        }
        ++iKept;
    }
    vIdentifiedPeptides.erase(vIdentifiedPeptides.begin() + static_cast<std::ptrdiff_t>(iKept), vIdentifiedPeptides.end());
}

void ReleaseSiteObservations(std::vector<CProtein>& vProteins)
{
    // On one thread: freeing from several at once only makes them wait on each other's memory.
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

