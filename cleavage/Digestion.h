#pragma once
// In silico digestion: the candidate peptides of the proteins outside the cleavage-training half.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/BasicParameters.h"

class CPeptide;
class CProtein;

class CRunReporter;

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
