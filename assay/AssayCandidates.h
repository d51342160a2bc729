#pragma once
// The candidate peptides of an assay: every protein's own tryptic peptides (a sequence that several
// proteins hold is listed under each of them), and which of them occur in more than one protein of
// the whole database (such a peptide cannot tell its proteins apart).
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cleavage/Digestion.h"

class CPeptide;
class CProtein;

// The peptides of the protein vProteins[iProtein] as the run's digestion makes them (the enzyme's
// rules and length range), each once per protein, appended to vPeptides: sequence, protein name and
// index, the residues around its first occurrence and its inner sites, as the cleavage model and the
// features read them.
void DigestOwnPeptides(const CEnzyme& enzyme, const std::vector<CProtein>& vProteins, std::size_t iProtein,
                       std::vector<CPeptide>& vPeptides);

// I and L have the same mass: a mass spectrometer cannot tell PEPTIDE from PEPTLDE. Uniqueness is
// decided on sequences with every I read as L unless the caller distinguishes them.
std::string UniquenessKey(std::string_view strPeptide, bool bDistinguishIL);

// How many proteins of a database hold each peptide that more than one of them holds. Built in two
// passes over the digestion: the first keeps a 64-bit hash and the protein of every peptide (12 bytes
// each, sorted), the second keeps the sequences of the hashes that more than one protein gave, so
// that the exact answer needs memory only for the shared peptides. Each pass digests blocks of
// proteins on iThreads threads; the counts are the same for any number.
class CSharedPeptides {
public:
    void Build(const CEnzyme& enzyme, const std::vector<CProtein>& vProteins, bool bDistinguishIL, int iThreads = 1);
    // The number of proteins that hold the peptide (1 for one held by a single protein).
    int ProteinCount(std::string_view strPeptide) const;

private:
    bool m_bDistinguishIL = false;
    std::unordered_map<std::string, int> m_mapShared;
};
