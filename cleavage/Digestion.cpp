#include "cleavage/Digestion.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "cleavage/PeptideLocation.h"
#include "common/BlockPipeline.h"
#include "common/LargePages.h"
#include "common/Number.h"
#include "common/Progress.h"
#include "common/RunReporter.h"
#include "input/Records.h"

void CEnzyme::DigestSpans(std::string_view s, std::vector<std::pair<size_t, size_t>>& vSpans) const
{
    thread_local std::vector<uint64_t> vHashes;
    DigestSpans(s, vSpans, vHashes);
}

void CEnzyme::DigestSpans(std::string_view s, std::vector<std::pair<size_t, size_t>>& vSpans,
                          std::vector<uint64_t>& vHashes) const
{
    vSpans.clear();
    vHashes.clear();
    const size_t L = s.size();
    if (L == 0) {
        return;
    }
    std::array<bool, 256> vIsSite{};
    for (char c : m_strCleavageSites) {
        vIsSite[static_cast<unsigned char>(c)] = true;
    }
    // Scratch lists kept by each thread from protein to protein.
    thread_local std::vector<size_t> t;
    t.clear();
    for (size_t i = 0; i < L; ++i) {
        if (vIsSite[static_cast<unsigned char>(s[i])]) {
            t.push_back(i);
        }
    }
    if (t.empty()) {
        vSpans.emplace_back(0, L);
        vHashes.push_back(PeptideHash(s));
        return;
    }
    // The protein's end closes the last piece like a site.
    if (t.back() != L - 1) {
        t.push_back(L - 1);
    }
    const size_t c = t.size();
    const size_t M = std::min(static_cast<size_t>(std::max(m_iMaxMissedCleavages, 0)), c - 1);

    auto Append = [&](size_t iStart, size_t iLength) {
        if (iLength < static_cast<size_t>(std::max(m_iMinLength, 0)) ||
            static_cast<long long>(iLength) > static_cast<long long>(m_iMaxLength)) {
            return;
        }
        vSpans.emplace_back(iStart, iLength);
    };
    for (size_t g = 0; g <= M; ++g) {
        size_t iStart = 0;
        for (size_t j = 0; j + g < c; ++j) {
            const size_t iEnd = t[j + g];
            // A one-residue piece at the protein's carboxyl end is never produced.
            if (iEnd == L - 1 && iStart >= L - 1) {
                continue;
            }
            Append(iStart, iEnd - iStart + 1);
            iStart = t[j] + 1;
        }
    }
    // Initiator methionine: the same pieces once more without the leading M.
    if (s[0] == 'M') {
        for (size_t j = 0; j <= M; ++j) {
            const size_t e = t[j];
            if (static_cast<long long>(e) >= m_iMinLength && static_cast<long long>(e) <= m_iMaxLength) {
                Append(1, e);
            }
        }
    }
    // Within one protein a peptide is kept once, where it was first produced. A repeat is rare: the
    // pieces go in order of production into a small open-addressed table of their hashes (at least
    // twice as many slots as pieces), and a piece whose sequence a kept one already has is dropped.
    // No sequence is copied and nothing is allocated per piece.
    const size_t n = vSpans.size();
    vHashes.resize(n);
    for (size_t i = 0; i < n; ++i) {
        vHashes[i] = PeptideHash(s.substr(vSpans[i].first, vSpans[i].second));
    }
    if (n < 2) {
        return;
    }
    size_t iSlots = 8;
    while (iSlots < 2 * n) {
        iSlots <<= 1;
    }
    const size_t iMask = iSlots - 1;
    // Each slot holds 1 + the index of a kept piece, 0 when free.
    thread_local std::vector<uint32_t> vSlots;
    vSlots.assign(iSlots, 0);
    size_t iKept = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto [iStart, iLength] = vSpans[i];
        const uint64_t iHash = vHashes[i];
        bool bRepeat = false;
        size_t k = static_cast<size_t>(iHash) & iMask;
        for (; vSlots[k] != 0; k = (k + 1) & iMask) {
            const size_t j = vSlots[k] - 1;
            if (vHashes[j] == iHash && vSpans[j].second == iLength &&
                s.substr(vSpans[j].first, iLength) == s.substr(iStart, iLength)) {
                bRepeat = true;
                break;
            }
        }
        if (bRepeat) {
            continue;
        }
        // The kept pieces move up in place: slot entries name their new index.
        vSpans[iKept] = vSpans[i];
        vHashes[iKept] = iHash;
        vSlots[k] = static_cast<uint32_t>(iKept + 1);
        ++iKept;
    }
    vSpans.resize(iKept);
    vHashes.resize(iKept);
}

std::vector<std::string> CEnzyme::Digest(const std::string& strSequence) const
{
    std::vector<std::pair<size_t, size_t>> vSpans;
    DigestSpans(strSequence, vSpans);
    std::vector<std::string> vPeptides;
    vPeptides.reserve(vSpans.size());
    for (const auto& [iStart, iLength] : vSpans) {
        vPeptides.emplace_back(strSequence, iStart, iLength);
    }
    return vPeptides;
}

void SetPeptideLengthRange(CBasicParameters& basicParameters, const std::vector<CPeptide>& vIdentifiedPeptides,
                           CRunReporter& reporter)
{
    int iMin = 1000;
    int iMax = 0;
    for (const CPeptide& peptide : vIdentifiedPeptides) {
        const int n = static_cast<int>(std::min<size_t>(peptide.m_strSequence.size(), 0x7fffffff));
        iMin = std::min(iMin, n);
        iMax = std::max(iMax, n);
    }
    basicParameters.m_iMinPeptideLength = iMin;
    basicParameters.m_iMaxPeptideLength = iMax;
    reporter.Report("The minimum length of identified peptides is " + IntToString(iMin) + "\n");
    reporter.Report("The maximum length of identified peptides is " + IntToString(iMax) + "\n");
}

namespace {

// A distinct peptide of the digest: its protein, and its first occurrence in that protein.
struct CDigestedPiece {
    size_t m_iProtein;
    size_t m_iFirst;
    size_t m_iLength;
};

// A peptide as one protein produced it: where it was cut, its first occurrence in the protein (the
// flanks come from there, which may lie before the piece's own place) and the hash of its sequence,
// all found by the thread that digested the protein.
struct CProducedPiece {
    uint32_t m_iProtein;
    uint32_t m_iStart;
    uint32_t m_iLength;
    uint32_t m_iFirst;
    size_t m_iHash;
};

// A sequence in a set of sequences seen, with the hash computed once when it was produced.
struct CHashedSequence {
    std::string_view m_strSequence;
    size_t m_iHash;
    bool operator==(const CHashedSequence& other) const { return m_strSequence == other.m_strSequence; }
};
struct CStoredHash {
    size_t operator()(const CHashedSequence& sequence) const { return sequence.m_iHash; }
};

// Proteins per block of the digestion, peptide records per block of their making, and the shards of
// the search for repeated sequences (a sequence always falls into the shard of its hash).
constexpr size_t kProteinBlockSize = 32;
constexpr size_t kRecordBlockSize = 4096;
constexpr size_t kShardNum = 16;

// Proteins up to this length have their peptides placed by a plain search from the start: on a
// protein of ordinary length it is faster than an index, and its cost per peptide stays bounded.
constexpr size_t kPlainSearchLength = 4096;

// The first occurrence in s of each span's peptide (the flanks of a peptide are read there, which may
// lie before the span's own place). On a long protein a search from the start for every peptide would
// take time in the square of its length; instead, a peptide whose last residue is a cleavage residue
// can only occur where a window of its length ends at a cleavage residue, so those windows are
// visited once, in order, and each peptide takes the first that matches. The few peptides that end at
// the protein's end without a cleavage residue are searched plainly.
void FindFirstOccurrences(const CEnzyme& enzyme, std::string_view s, const std::vector<std::pair<size_t, size_t>>& vSpans,
                          std::vector<size_t>& vFirst)
{
    vFirst.assign(vSpans.size(), std::string_view::npos);
    if (s.size() <= kPlainSearchLength) {
        for (size_t i = 0; i < vSpans.size(); ++i) {
            vFirst[i] = s.find(s.substr(vSpans[i].first, vSpans[i].second));
        }
        return;
    }
    std::array<bool, 256> vIsSite{};
    for (char c : enzyme.m_strCleavageSites) {
        vIsSite[static_cast<unsigned char>(c)] = true;
    }
    // Within one protein the spans' sequences are distinct, so each window matches at most one span.
    std::unordered_map<std::string_view, size_t> mapOpen;
    std::vector<size_t> vLengths;
    for (size_t i = 0; i < vSpans.size(); ++i) {
        const auto [iStart, iLength] = vSpans[i];
        if (iLength > 0 && vIsSite[static_cast<unsigned char>(s[iStart + iLength - 1])]) {
            mapOpen.emplace(s.substr(iStart, iLength), i);
            vLengths.push_back(iLength);
        } else {
            vFirst[i] = s.find(s.substr(iStart, iLength));
        }
    }
    std::sort(vLengths.begin(), vLengths.end());
    vLengths.erase(std::unique(vLengths.begin(), vLengths.end()), vLengths.end());
    // For one length, windows ending further on start further on: the first match is the first occurrence.
    for (size_t iEnd = 0; iEnd < s.size() && !mapOpen.empty(); ++iEnd) {
        if (!vIsSite[static_cast<unsigned char>(s[iEnd])]) {
            continue;
        }
        for (const size_t iLength : vLengths) {
            if (iLength > iEnd + 1) {
                break;
            }
            const size_t iStart = iEnd + 1 - iLength;
            const auto it = mapOpen.find(s.substr(iStart, iLength));
            if (it != mapOpen.end()) {
                vFirst[it->second] = iStart;
                mapOpen.erase(it);
            }
        }
    }
}

// The peptides of the proteins [iBegin, iEnd) that the digest takes (those outside the training
// half), in protein order and, within a protein, in the enzyme's order.
void ProducePieces(const CEnzyme& enzyme, const std::vector<CProtein>& vProteins, size_t iBegin, size_t iEnd,
                   std::vector<CProducedPiece>& vProduced)
{
    std::vector<std::pair<size_t, size_t>> vSpans;
    std::vector<uint64_t> vHashes;
    std::vector<size_t> vFirst;
    for (size_t iProtein = iBegin; iProtein < iEnd; ++iProtein) {
        const CProtein& protein = vProteins[iProtein];
        if (protein.m_bSelected) {
            continue;
        }
        const std::string_view strProtein = protein.m_strSequence;
        enzyme.DigestSpans(strProtein, vSpans, vHashes);
        FindFirstOccurrences(enzyme, strProtein, vSpans, vFirst);
        for (size_t i = 0; i < vSpans.size(); ++i) {
            const auto [iStart, iLength] = vSpans[i];
            vProduced.push_back({static_cast<uint32_t>(iProtein), static_cast<uint32_t>(iStart),
                                 static_cast<uint32_t>(iLength), static_cast<uint32_t>(vFirst[i]), vHashes[i]});
        }
    }
}

std::string_view SequenceOf(const CProducedPiece& piece, const std::vector<CProtein>& vProteins)
{
    return std::string_view(vProteins[piece.m_iProtein].m_strSequence).substr(piece.m_iStart, piece.m_iLength);
}

void MakeDigestedPeptide(const CDigestedPiece& piece, const std::vector<CProtein>& vProteins, CPeptide& peptide)
{
    const CProtein& protein = vProteins[piece.m_iProtein];
    const std::string_view strProtein = protein.m_strSequence;
    peptide.m_strSequence.assign(strProtein.substr(piece.m_iFirst, piece.m_iLength));
    peptide.m_strProteinName = protein.m_strProteinName;
    peptide.m_iProteinIndex = static_cast<int>(piece.m_iProtein);
    peptide.m_cPreResidue = piece.m_iFirst > 0 ? strProtein[piece.m_iFirst - 1] : ' ';
    peptide.m_cNextResidue =
        piece.m_iFirst + piece.m_iLength < strProtein.size() ? strProtein[piece.m_iFirst + piece.m_iLength] : ' ';
    peptide.m_iDigestStart = static_cast<int>(piece.m_iFirst);
    CountInnerSites(peptide);
}

} // namespace

void InSilicoDigest(const CBasicParameters& basicParameters, std::vector<CPeptide>& vDigestedPeptides,
                    const std::vector<CProtein>& vProteins, int iThreadNum, CRunReporter& reporter)
{
    reporter.Report("Construct test set by in silico digestion\n");
    CEnzyme enzyme;
    enzyme.m_iMinLength = basicParameters.m_iMinPeptideLength;
    enzyme.m_iMaxLength = basicParameters.m_iMaxPeptideLength;
    DigestProteins(enzyme, vDigestedPeptides, vProteins, iThreadNum);
    reporter.Report("Get " + std::to_string(vDigestedPeptides.size()) + " digested peptides\n");
}

void DigestProteins(const CEnzyme& enzyme, std::vector<CPeptide>& vDigestedPeptides, const std::vector<CProtein>& vProteins,
                    int iThreadNum, bool bProgress)
{
    vDigestedPeptides.clear();

    // Blocks of proteins are digested on all threads and their pieces gathered in protein order.
    const size_t iBlockNum = (vProteins.size() + kProteinBlockSize - 1) / kProteinBlockSize;
    std::vector<std::vector<CProducedPiece>> vBlockPieces(iBlockNum);
    std::vector<CProducedPiece> vProduced;
    std::optional<CProgress> progress;
    if (bProgress) {
        progress.emplace("In silico digestion", "proteins", vProteins.size());
    }
    const auto fnProduce = [&](CRowBlock& block) {
        ProducePieces(enzyme, vProteins, block.m_iBegin, block.m_iEnd, vBlockPieces[block.m_iBegin / kProteinBlockSize]);
    };
    const auto fnGather = [&](CRowBlock& block) {
        std::vector<CProducedPiece>& vBlock = vBlockPieces[block.m_iBegin / kProteinBlockSize];
        vProduced.insert(vProduced.end(), vBlock.begin(), vBlock.end());
        std::vector<CProducedPiece>().swap(vBlock);
        if (progress) {
            progress->Advance(block.m_iEnd - block.m_iBegin);
        }
    };
    RunOrderedBlocks(vProteins.size(), kProteinBlockSize, iThreadNum, fnProduce, fnGather);
    if (progress) {
        progress->Finish();
    }

    // A piece is kept when no piece before it has its sequence: so the first protein that produces a
    // sequence owns it, whatever the thread count. The sequences are split by hash into shards that
    // the threads search at once, each shard in list order.
    std::vector<unsigned char> vFirst(vProduced.size(), 0);
    const auto fnSearchShard = [&](CRowBlock& block) {
        for (size_t iShard = block.m_iBegin; iShard < block.m_iEnd; ++iShard) {
            std::unordered_set<CHashedSequence, CStoredHash> setSeen;
            setSeen.reserve(vProduced.size() / kShardNum + 1);
            for (size_t i = 0; i < vProduced.size(); ++i) {
                const CProducedPiece& piece = vProduced[i];
                if (piece.m_iHash % kShardNum == iShard &&
                    setSeen.insert({SequenceOf(piece, vProteins), piece.m_iHash}).second) {
                    vFirst[i] = 1;
                }
            }
        }
    };
    RunOrderedBlocks(kShardNum, 1, iThreadNum, fnSearchShard, [](CRowBlock&) {});

    // The distinct pieces are found first and the records made afterwards, so that the list of records
    // is allocated once at its final size: a list grown by doubling holds up to twice the records it
    // needs, and three times while it moves.
    std::vector<CDigestedPiece> vPieces;
    vPieces.reserve(static_cast<size_t>(std::count(vFirst.begin(), vFirst.end(), 1)));
    for (size_t i = 0; i < vProduced.size(); ++i) {
        if (vFirst[i]) {
            vPieces.push_back({vProduced[i].m_iProtein, vProduced[i].m_iFirst, vProduced[i].m_iLength});
        }
    }
    std::vector<CProducedPiece>().swap(vProduced);
    std::vector<unsigned char>().swap(vFirst);

    // The records fill tens of megabytes of fresh memory at once.
    vDigestedPeptides.reserve(vPieces.size());
    AdviseLargePages(vDigestedPeptides.data(), vPieces.size() * sizeof(CPeptide));
    vDigestedPeptides.resize(vPieces.size());
    const auto fnMake = [&](CRowBlock& block) {
        for (size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
            MakeDigestedPeptide(vPieces[i], vProteins, vDigestedPeptides[i]);
        }
    };
    RunOrderedBlocks(vPieces.size(), kRecordBlockSize, iThreadNum, fnMake, [](CRowBlock&) {});
}
