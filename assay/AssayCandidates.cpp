#include "assay/AssayCandidates.h"

#include <algorithm>
#include <functional>

#include "cleavage/PeptideLocation.h"
#include "common/BlockPipeline.h"
#include "input/Records.h"

namespace {

// A protein without any K or R comes out of the enzyme whole, whatever its length; a candidate must
// lie in the model's length range.
bool InLengthRange(const CEnzyme& enzyme, size_t iLength)
{
    return static_cast<long long>(iLength) >= enzyme.m_iMinLength && static_cast<long long>(iLength) <= enzyme.m_iMaxLength;
}

} // namespace

void DigestOwnPeptides(const CEnzyme& enzyme, const std::vector<CProtein>& vProteins, std::size_t iProtein,
                       std::vector<CPeptide>& vPeptides)
{
    const CProtein& protein = vProteins[iProtein];
    const std::string_view strProtein = protein.m_strSequence;
    std::vector<std::pair<size_t, size_t>> vSpans;
    enzyme.DigestSpans(strProtein, vSpans);
    for (const auto& [iSpanStart, iLength] : vSpans) {
        if (!InLengthRange(enzyme, iLength)) {
            continue;
        }
        // The flanks, and so the cleavage sites and the features, come from the first occurrence,
        // as in the run's digestion.
        const size_t iStart = strProtein.find(strProtein.substr(iSpanStart, iLength));
        CPeptide& peptide = vPeptides.emplace_back();
        peptide.m_strSequence.assign(strProtein.substr(iStart, iLength));
        peptide.m_strProteinName = protein.m_strProteinName;
        peptide.m_iProteinIndex = static_cast<int>(iProtein);
        peptide.m_cPreResidue = iStart > 0 ? strProtein[iStart - 1] : ' ';
        peptide.m_cNextResidue = iStart + iLength < strProtein.size() ? strProtein[iStart + iLength] : ' ';
        CountInnerSites(peptide);
    }
}

std::string UniquenessKey(std::string_view strPeptide, bool bDistinguishIL)
{
    std::string strKey(strPeptide);
    if (!bDistinguishIL) {
        std::replace(strKey.begin(), strKey.end(), 'I', 'L');
    }
    return strKey;
}

namespace {

struct CHashedPeptide {
    std::uint64_t m_iHash;
    std::uint32_t m_iProtein;
    bool operator<(const CHashedPeptide& other) const
    {
        return m_iHash != other.m_iHash ? m_iHash < other.m_iHash : m_iProtein < other.m_iProtein;
    }
};

// Calls fn(iProtein, key) for every peptide of the proteins [iBegin, iEnd), with each protein's
// sequence keyed once.
template <typename Fn>
void ForEachPeptideKey(const CEnzyme& enzyme, const std::vector<CProtein>& vProteins, size_t iBegin, size_t iEnd,
                       bool bDistinguishIL, Fn fn)
{
    std::vector<std::pair<size_t, size_t>> vSpans;
    for (size_t iProtein = iBegin; iProtein < iEnd; ++iProtein) {
        const std::string& strSequence = vProteins[iProtein].m_strSequence;
        const std::string strKeyed = UniquenessKey(strSequence, bDistinguishIL);
        enzyme.DigestSpans(strSequence, vSpans);
        for (const auto& [iStart, iLength] : vSpans) {
            if (!InLengthRange(enzyme, iLength)) {
                continue;
            }
            fn(iProtein, std::string_view(strKeyed).substr(iStart, iLength));
        }
    }
}

// Proteins digested at a time by one thread in each pass.
constexpr size_t kSharedBlockProteins = 256;

} // namespace

void CSharedPeptides::Build(const CEnzyme& enzyme, const std::vector<CProtein>& vProteins, bool bDistinguishIL, int iThreads)
{
    m_bDistinguishIL = bDistinguishIL;
    m_mapShared.clear();
    const std::hash<std::string_view> hash;
    const size_t iBlockNum = (vProteins.size() + kSharedBlockProteins - 1) / kSharedBlockProteins;
    // Each block of proteins is digested on a thread of its own; the blocks' results are taken in
    // protein order, so the counts are those of one thread.
    std::vector<CHashedPeptide> vHashed;
    std::vector<std::vector<CHashedPeptide>> vBlockHashed(iBlockNum);
    RunOrderedBlocks(
        vProteins.size(), kSharedBlockProteins, iThreads,
        [&](CRowBlock& block) {
            std::vector<CHashedPeptide>& vOwn = vBlockHashed[block.m_iBegin / kSharedBlockProteins];
            ForEachPeptideKey(enzyme, vProteins, block.m_iBegin, block.m_iEnd, bDistinguishIL,
                              [&](size_t iProtein, std::string_view strKey) {
                                  vOwn.push_back({hash(strKey), static_cast<std::uint32_t>(iProtein)});
                              });
        },
        [&](CRowBlock& block) {
            std::vector<CHashedPeptide>& vOwn = vBlockHashed[block.m_iBegin / kSharedBlockProteins];
            vHashed.insert(vHashed.end(), vOwn.begin(), vOwn.end());
            std::vector<CHashedPeptide>().swap(vOwn);
        });
    std::sort(vHashed.begin(), vHashed.end());
    vHashed.erase(std::unique(vHashed.begin(), vHashed.end(),
                              [](const CHashedPeptide& a, const CHashedPeptide& b) {
                                  return a.m_iHash == b.m_iHash && a.m_iProtein == b.m_iProtein;
                              }),
                  vHashed.end());
    // Hashes that more than one protein gave; equal hashes of different sequences are told apart below.
    std::vector<std::uint64_t> vSharedHashes;
    for (size_t i = 1; i < vHashed.size(); ++i) {
        if (vHashed[i].m_iHash == vHashed[i - 1].m_iHash &&
            (vSharedHashes.empty() || vSharedHashes.back() != vHashed[i].m_iHash)) {
            vSharedHashes.push_back(vHashed[i].m_iHash);
        }
    }
    std::vector<CHashedPeptide>().swap(vHashed);

    // The sequences of those hashes, counted once per protein (the last protein that counted a
    // sequence is kept beside its count), in protein order.
    std::unordered_map<std::string, std::pair<int, size_t>> mapCounts;
    std::vector<std::vector<std::pair<size_t, std::string>>> vBlockKeys(iBlockNum);
    RunOrderedBlocks(
        vProteins.size(), kSharedBlockProteins, iThreads,
        [&](CRowBlock& block) {
            std::vector<std::pair<size_t, std::string>>& vOwn = vBlockKeys[block.m_iBegin / kSharedBlockProteins];
            ForEachPeptideKey(enzyme, vProteins, block.m_iBegin, block.m_iEnd, bDistinguishIL,
                              [&](size_t iProtein, std::string_view strKey) {
                                  if (std::binary_search(vSharedHashes.begin(), vSharedHashes.end(), hash(strKey))) {
                                      vOwn.emplace_back(iProtein, std::string(strKey));
                                  }
                              });
        },
        [&](CRowBlock& block) {
            std::vector<std::pair<size_t, std::string>> vOwn;
            vOwn.swap(vBlockKeys[block.m_iBegin / kSharedBlockProteins]);
            for (auto& [iProtein, strKey] : vOwn) {
                auto [it, bNew] = mapCounts.try_emplace(std::move(strKey), 1, iProtein);
                if (!bNew && it->second.second != iProtein) {
                    ++it->second.first;
                    it->second.second = iProtein;
                }
            }
        });
    for (auto& [strKey, count] : mapCounts) {
        if (count.first > 1) {
            m_mapShared.emplace(strKey, count.first);
        }
    }
}

int CSharedPeptides::ProteinCount(std::string_view strPeptide) const
{
    const auto it = m_mapShared.find(UniquenessKey(strPeptide, m_bDistinguishIL));
    return it == m_mapShared.end() ? 1 : it->second;
}
