#pragma once
// In silico digestion: the candidate peptides of the proteins outside the cleavage-training half.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/BasicParameters.h"

class CPeptide;
class CProtein;

class CRunReporter;

// The hash of a peptide sequence used by the digestion and the searches for shared sequences: a
// digest hashes millions of strings of a few dozen residues, so it reads them eight bytes at a time
// and mixes each pair of words with one wide multiplication. Equal sequences hash alike; nothing
// relies on distinct ones hashing apart (every match is confirmed on the residues).
inline uint64_t PeptideHash(std::string_view strSequence)
{
    constexpr uint64_t k0 = 0xa0761d6478bd642fULL;
    constexpr uint64_t k1 = 0xe7037ed1a0b428dbULL;
    constexpr uint64_t k2 = 0x8ebc6af09c88c6e3ULL;
    const auto Mix = [](uint64_t a, uint64_t b) {
        const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
        return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
    };
    const auto Word = [](const char* p) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    const char* p = strSequence.data();
    size_t n = strSequence.size();
    uint64_t h = k0 ^ (n * k1);
    for (; n > 16; n -= 16, p += 16) {
        h = Mix(Word(p) ^ k1, Word(p + 8) ^ h);
    }
    uint64_t a = 0;
    uint64_t b = 0;
    if (n >= 8) {
        a = Word(p);
        b = Word(p + n - 8);
    } else if (n >= 4) {
        uint32_t x;
        uint32_t y;
        std::memcpy(&x, p, 4);
        std::memcpy(&y, p + n - 4, 4);
        a = (static_cast<uint64_t>(x) << 32) | y;
    } else if (n > 0) {
        a = (static_cast<uint64_t>(static_cast<unsigned char>(p[0])) << 16) |
            (static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8) | static_cast<unsigned char>(p[n - 1]);
    }
    return Mix(k2 ^ strSequence.size(), Mix(a ^ k1, b ^ h));
}

// Trypsin as this program uses it: cuts after K and R (also before a proline), up to two missed
// cleavages, peptide lengths within [m_iMinLength, m_iMaxLength]. Cutting before the residues
// (m_bNTermCleavage true) is not supported; the flag is kept for the record.
class CEnzyme {
public:
    std::string m_strCleavageSites = "KR";
    bool m_bNTermCleavage = false;
    int m_iMaxMissedCleavages = 2;
    int m_iMinLength = 0;
    int m_iMaxLength = 0;

    // The distinct peptides of one protein sequence in the order they are produced: first the
    // pieces with no missed cleavage, then one, then two; then the pieces that start after an
    // initiator methionine. A sequence without any site gives itself whatever its length; an empty
    // sequence gives nothing.
    std::vector<std::string> Digest(const std::string& strSequence) const;
    // The same peptides as (start, length) inside the sequence.
    void DigestSpans(std::string_view strSequence, std::vector<std::pair<size_t, size_t>>& vSpans) const;
    // The same, with vHashes[i] the PeptideHash of span i's sequence (the digestion hashes every
    // piece to find a protein's repeats; a caller that needs the hashes takes them from here).
    void DigestSpans(std::string_view strSequence, std::vector<std::pair<size_t, size_t>>& vSpans,
                     std::vector<uint64_t>& vHashes) const;
};

// The shortest and longest identified peptide, stored in m_iMinPeptideLength and
// m_iMaxPeptideLength (1000 and 0 for an empty list) and reported.
void SetPeptideLengthRange(CBasicParameters& basicParameters, const std::vector<CPeptide>& vIdentifiedPeptides,
                           CRunReporter& reporter);

// Digests every protein whose m_bSelected is clear, in list order, into vDigestedPeptides. A sequence
// produced again (by the same or a later protein) is kept once, owned by the first protein; its
// flanking residues are those of its first occurrence in that protein. Duplicates across proteins are
// found through a hash set, so the whole digestion is linear in the number of peptides produced.
// Proteins are digested and records made on up to iThreadNum threads; the list is the same for any count.
void InSilicoDigest(const CBasicParameters& basicParameters, std::vector<CPeptide>& vDigestedPeptides,
                    const std::vector<CProtein>& vProteins, int iThreadNum, CRunReporter& reporter);
// The same digestion with the enzyme given, without the run's console and log lines (the progress
// of the step still goes to standard error, unless bProgress is false: a caller that digests a list
// in parts shows its own).
void DigestProteins(const CEnzyme& enzyme, std::vector<CPeptide>& vDigestedPeptides, const std::vector<CProtein>& vProteins,
                    int iThreadNum = 1, bool bProgress = true);
