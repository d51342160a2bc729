#pragma once
// The user's own evidence: the peptides their runs identified, from the search engine's peptide
// tables (peptides.txt, or a zip archive holding one), with the spectra that identified each.
#include <string>
#include <string_view>
#include <unordered_map>

class CObservedPeptides {
public:
    // Adds the identified peptides of one table held in memory (strPath names it in messages):
    // column "Sequence" required; the spectra of a row are the entries of "MS/MS IDs", else the
    // value of "MS/MS Count", else 1. Decoy ("Reverse") and contaminant ("Potential contaminant" or
    // "Contaminant") rows are skipped when those columns exist. Throws CAssayError for a table
    // without a header or a sequence column.
    void AddTable(std::string_view strText, const std::string& strPath);
    // Reads a table from a file or a zip archive and adds it.
    void AddTableFile(const std::string& strPath);

    // The spectra that identified the peptide in all tables (0 when none did); I and L are one
    // residue unless bDistinguishIL was set before the tables were added.
    int Spectra(std::string_view strPeptide) const;
    bool Empty() const { return m_mapSpectra.empty(); }

    bool m_bDistinguishIL = false;

private:
    std::unordered_map<std::string, int> m_mapSpectra;
};
