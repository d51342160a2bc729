#pragma once
// Cross-validation folds made of whole proteins. A protein's peptides share its sequence context and
// often overlap each other (missed cleavages), so a model that saw some of them scores the others too
// well; an honest figure keeps every protein on one side of a fold. Proteins joined by a training
// peptide (an identified peptide of one accession that the digestion gave to another) are one group.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Protein accessions merged into groups (union-find). Accessions are compared as text, so the same
// accession in several runs is one protein.
class CProteinGroups {
public:
    // The number of the accession, added when new.
    int Add(const std::string& strAccession);
    // Puts two accessions into one group.
    void Join(const std::string& strFirst, const std::string& strSecond);
    // Group numbers 0 .. GroupNum()-1 for every accession number, in the order of first appearance.
    std::vector<int> GroupOfProteins() const;
    std::size_t ProteinNum() const { return m_vParent.size(); }
    int Find(int iProtein) const;

private:
    std::unordered_map<std::string, int> m_mapIndex;
    mutable std::vector<int> m_vParent;
};

// Deals groups to iFolds folds: the groups in a seeded random order (MT19937, a Fisher-Yates shuffle
// written out so that every platform gives the same folds), each to the fold with the fewest rows so
// far (the lowest fold on ties), so that the folds hold about as many rows. vGroupRows gives each
// group's rows; groups with no rows are dealt too. Returns the fold of each group.
std::vector<int> DealGroupsToFolds(const std::vector<std::size_t>& vGroupRows, int iFolds, std::uint32_t iSeed);

// The rows whose group is, or is not, in fold iFold.
std::vector<std::size_t> RowsInFold(const std::vector<int>& vRowGroups, const std::vector<int>& vFoldOfGroup, int iFold);
std::vector<std::size_t> RowsOutsideFold(const std::vector<int>& vRowGroups, const std::vector<int>& vFoldOfGroup,
                                         int iFold);
