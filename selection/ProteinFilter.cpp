#include "selection/ProteinFilter.h"

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/Error.h"
#include "common/BlockPipeline.h"
#include "input/Records.h"

void QuickSort(std::vector<double>& vKeys, std::vector<int>& vPositions, int iLeft, int iRight)
{
    // The right-hand range is handled by the loop instead of a second recursive call: same order of
    // moves, but a long run of equal keys no longer costs one stack frame per protein.
    while (iLeft < iRight) {
        int i = iLeft;
        int j = iRight;
        const double dKey = vKeys[iLeft];
        const int iKeyPosition = vPositions[iLeft];
        while (i < j) {
            while (i < j && dKey >= vKeys[j]) {
                --j;
            }
            if (i < j) {
                vKeys[i] = vKeys[j];
                vPositions[i] = vPositions[j];
                ++i;
            }
            while (i < j && vKeys[i] > dKey) {
                ++i;
            }
            if (i < j) {
                vKeys[j] = vKeys[i];
                vPositions[j] = vPositions[i];
                --j;
            }
        }
        vKeys[i] = dKey;
        vPositions[i] = iKeyPosition;
        if (iLeft < i - 1) {
            QuickSort(vKeys, vPositions, iLeft, i - 1);
        }
        if (!(i + 1 < iRight)) {
            break;
        }
        iLeft = i + 1;
    }
}


namespace {

// Peptides per block of protein look-ups, and proteins per block of coverage, computed by one thread.
constexpr size_t kLookupBlockSize = 4096;
constexpr size_t kCoverageBlockSize = 64;

// The share of residues covered by the protein's peptides (vPeptides at the positions vIndexes holds,
// in list order), each marked at its first occurrence. A peptide missing from the sequence stops the
// marking for this protein, with a warning.
void ComputeSequenceCoverage(CProtein& protein, const std::vector<CPeptide>& vPeptides, const size_t* pIndexes,
                             size_t iIndexNum, CRunReporter& messages)
{
    const std::string& strSequence = protein.m_strSequence;
    std::vector<char> vCovered(strSequence.size(), 0);
    for (size_t k = 0; k < iIndexNum; ++k) {
        const std::string& strPeptide = vPeptides[pIndexes[k]].m_strSequence;
        if (strPeptide.empty()) {
            continue;
        }
        const size_t iStart = strSequence.find(strPeptide);
        if (iStart == std::string::npos) {
            messages.Report("Warning:\tCannot find peptide " + strPeptide + " in protein " + protein.m_strProteinName +
                            "'s sequence\n");
            break;
        }
        std::fill(vCovered.begin() + static_cast<std::ptrdiff_t>(iStart),
                  vCovered.begin() + static_cast<std::ptrdiff_t>(iStart + strPeptide.size()), 1);
    }
    size_t iCovered = 0;
    for (char c : vCovered) {
        iCovered += static_cast<size_t>(c);
    }
    // An empty sequence covers nothing.
    protein.m_dSequenceCoverage =
        strSequence.empty() ? 0.0 : static_cast<double>(iCovered) / static_cast<double>(strSequence.size());
}

void RankDescending(std::vector<double>& vKeys, std::vector<int>& vPositions)
{
    for (size_t i = 0; i < vPositions.size(); ++i) {
        vPositions[i] = static_cast<int>(i);
    }
    if (vKeys.size() >= 2) {
        QuickSort(vKeys, vPositions, 0, static_cast<int>(vKeys.size()) - 1);
    }
}

} // namespace

void RankProteins(std::vector<CProtein>& vProteins, const std::vector<CPeptide>& vPeptides, std::vector<int>& vCountRanking,
                  std::vector<int>& vCoverageRanking, int iThreadNum, CRunReporter& reporter)
{
    const size_t n = vProteins.size();
    std::unordered_map<std::string_view, size_t> mapPositions;
    mapPositions.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        mapPositions.emplace(vProteins[i].m_strProteinName, i);
    }
    // Each peptide's protein, looked up in blocks on all threads; a protein that is not in the list is
    // reported in list order.
    constexpr size_t kNoProtein = static_cast<size_t>(-1);
    std::vector<size_t> vPosition(vPeptides.size(), kNoProtein);
    const auto fnLookUp = [&](CRowBlock& block) {
        for (size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
            const auto it = mapPositions.find(vPeptides[i].m_strProteinName);
            if (it == mapPositions.end()) {
                block.m_messages.Report("Cannot find protein " + vPeptides[i].m_strProteinName + "\n");
            } else {
                vPosition[i] = it->second;
            }
        }
    };
    const auto fnEmit = [&reporter](CRowBlock& block) { block.m_messages.Emit(reporter); };
    RunOrderedBlocks(vPeptides.size(), kLookupBlockSize, iThreadNum, fnLookUp, fnEmit);
    // The peptides of each protein, in list order (a counting sort by protein).
    std::vector<size_t> vFirst(n + 1, 0);
    for (const size_t iPosition : vPosition) {
        if (iPosition != kNoProtein) {
            ++vFirst[iPosition + 1];
        }
    }
    for (size_t i = 0; i < n; ++i) {
        vFirst[i + 1] += vFirst[i];
    }
    std::vector<size_t> vByProtein(vFirst[n]);
    {
        std::vector<size_t> vNext(vFirst.begin(), vFirst.end() - 1);
        for (size_t i = 0; i < vPosition.size(); ++i) {
            if (vPosition[i] != kNoProtein) {
                vByProtein[vNext[vPosition[i]]++] = i;
            }
        }
    }

    std::vector<double> vCountKeys(n);
    vCountRanking.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        vCountKeys[i] = static_cast<double>(vProteins[i].m_iSpectralCount);
    }
    RankDescending(vCountKeys, vCountRanking);

    // The coverages in blocks of proteins on all threads; their warnings come out in protein order.
    const auto fnCover = [&](CRowBlock& block) {
        for (size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
            ComputeSequenceCoverage(vProteins[i], vPeptides, vByProtein.data() + vFirst[i], vFirst[i + 1] - vFirst[i],
                                    block.m_messages);
        }
    };
    RunOrderedBlocks(n, kCoverageBlockSize, iThreadNum, fnCover, fnEmit);
    std::vector<double> vCoverageKeys(n);
    vCoverageRanking.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        vCoverageKeys[i] = vProteins[i].m_dSequenceCoverage;
    }
    RankDescending(vCoverageKeys, vCoverageRanking);
}

std::vector<CProtein> KeepUpperHalves(std::vector<CProtein>& vProteins, const std::vector<int>& vCountRanking,
                                      const std::vector<int>& vCoverageRanking)
{
    // Kept: among the first half by spectral count and the first half by coverage, in coverage order.
    const size_t iHalf = vProteins.size() / 2;
    const std::set<int> setTopByCount(vCountRanking.begin(), vCountRanking.begin() + static_cast<std::ptrdiff_t>(iHalf));
    std::vector<CProtein> vKept;
    for (size_t r = 0; r < iHalf; ++r) {
        const int iPosition = vCoverageRanking[r];
        if (setTopByCount.count(iPosition) != 0) {
            vKept.emplace_back(std::move(vProteins[static_cast<size_t>(iPosition)]));
        }
    }
    return vKept;
}

std::vector<CProtein> DeleteLowAbundanceProteins(std::vector<CProtein>& vProteins, const std::vector<CPeptide>& vPeptides,
                                                 int iThreadNum, CRunReporter& reporter)
{
    std::vector<int> vCountRanking;
    std::vector<int> vCoverageRanking;
    RankProteins(vProteins, vPeptides, vCountRanking, vCoverageRanking, iThreadNum, reporter);
    // The ranked list as the protein table shows it: the proteins' sequences are not part of it.
    std::vector<CProtein> vRanked(vProteins.size());
    for (size_t i = 0; i < vProteins.size(); ++i) {
        const CProtein& protein = vProteins[i];
        CProtein& row = vRanked[i];
        row.m_strProteinName = protein.m_strProteinName;
        row.m_iUniquePepNum = protein.m_iUniquePepNum;
        row.m_iSharedPepNum = protein.m_iSharedPepNum;
        row.m_iSpectralCount = protein.m_iSpectralCount;
        row.m_dSequenceCoverage = protein.m_dSequenceCoverage;
    }
    vProteins = KeepUpperHalves(vProteins, vCountRanking, vCoverageRanking);
    return vRanked;
}
