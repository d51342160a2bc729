#pragma once
// The user's own evidence: the peptides their runs identified, with the spectra that identified
// each, the precursor charges they were seen at and how their cysteines were modified. Read from
// peptide tables (peptides.txt, or a zip archive holding one), identification folders (a folder
// holding peptides.txt) or any search engine's table that ImportIdentification reads, through the
// same readers.
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/EngineTable.h"

class CObservedPeptides {
public:
    // Adds the identified peptides of one table held in memory (strPath names it in messages):
    // column "Sequence" required; the spectra of a row are the entries of "MS/MS IDs", else the
    // value of "MS/MS Count", else 1; "Charges" ("2;3") gives its charges. Decoy ("Reverse") and
    // contaminant ("Potential contaminant" or "Contaminant") rows are skipped when those columns
    // exist. Throws CAssayError for a table without a header or a sequence column.
    void AddTable(std::string_view strText, const std::string& strPath);
    // Reads a table from a file, a zip archive or an identification folder and adds it.
    void AddTableFile(const std::string& strPath);
    // Reads an engine's table (or a zip of them) with the engine's reader: every row not of the
    // same spectrum as the row before counts one spectrum at its charge. Throws CImportError.
    void AddEngineFile(EEngine eEngine, const CImportOptions& options, const std::string& strPath);
    // One identification: its plain sequence, modified sequence ("" when not known) and charge (0
    // when not known).
    void AddIdentification(std::string_view strSequence, std::string_view strModified, int iCharge, int iSpectra);

    // The spectra that identified the peptide in all tables (0 when none did); I and L are one
    // residue unless bDistinguishIL was set before the tables were added.
    int Spectra(std::string_view strPeptide) const;
    // The charges the peptide was seen at, most spectra first (the smaller charge on a tie).
    std::vector<int> Charges(std::string_view strPeptide) const;
    bool Empty() const { return m_mapPeptides.empty(); }

    // Cysteines of identifications whose modified sequence is known, and how many of them carry
    // carbamidomethyl (+57.021).
    long long CysteineNum() const { return m_iCysteines; }
    long long CarbamidomethylNum() const { return m_iCarbamidomethyl; }
    // Whether the evidence says C is fixed carbamidomethyl: at least 10 cysteines seen, of which
    // at least 95 % carry it.
    bool CarbamidomethylDetected() const;

    bool m_bDistinguishIL = false;

private:
    struct CEntry {
        int m_iSpectra = 0;
        std::map<int, int> m_mapCharges; // charge -> spectra
    };
    std::unordered_map<std::string, CEntry> m_mapPeptides;
    long long m_iCysteines = 0;
    long long m_iCarbamidomethyl = 0;
};
