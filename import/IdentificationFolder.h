#pragma once
// The identification folder that the run and the cleavage trainer read (peptides.txt and
// experimentalDesignTemplate.txt), built from the rows of another search engine's table.
//
// Rows are gathered by plain sequence. Each peptide is then placed in the FASTA proteins its rows
// name: the proteins that hold it make its protein list (the first is its leading protein), and its
// first place in the leading protein gives its start, end, flanking residues and cleavage windows. A
// peptide that none of its proteins holds is dropped and its rows counted as "no protein in the FASTA".
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "import/EngineTable.h"
#include "import/PeptidePlace.h"
#include "input/FastaReader.h"
#include "results/RetentionTimes.h"

class CPeptide;
class CProtein;

class CIdentificationFolder {
public:
    // One usable row (the sink of an engine reader).
    void Add(const CPsmRow& row);
    // The rows added from now on come from the next input table (tables are numbered from 0), so
    // that Place can say which table's rows it skips.
    void NextTable() { ++m_iTable; }

    // Every accession the gathered rows name, for the FASTA reader.
    CProteinGroupMap Accessions() const;
    // Writes each accession of mapRenamed under its new name (the form of the identifier rule).
    void RenameProteins(const std::unordered_map<std::string, std::string>& mapRenamed);
    // Places the peptides in the proteins; the rows of peptides that cannot be placed move from
    // kept to skipped in the tally.
    void Place(const std::vector<CProtein>& vProteins, CImportTally& tally);
    // The same, moving the rows in the tally of their table too (pTables[i] for table i).
    void Place(const std::vector<CProtein>& vProteins, CImportTally& tally, std::vector<CImportTally>* pTables);

    // The two tables, as the files hold them (call Place first).
    std::string FormatPeptideTable() const;
    std::string FormatExperimentalDesign() const;
    // Writes DIR/peptides.txt and DIR/experimentalDesignTemplate.txt (each under a temporary name,
    // renamed when complete); the folder is created when missing. Throws CImportError when a file
    // cannot be written.
    void Write(const std::string& strDirectory) const;
    // The retention times of the placed peptides' identifications, one per PSM or precursor, in the
    // order of the input; a row repeated for another protein of its spectrum is left out.
    std::vector<CRetentionObservation> RetentionObservations() const;
    // Writes DIR/retentionTimes.txt when any identification has a time and returns their number; with
    // none, writes nothing (and removes the table an earlier import left there) and returns 0.
    size_t WriteRetentionTimes(const std::string& strDirectory) const;

    size_t PeptideNum() const;
    size_t ProteinNum() const; // distinct accessions of the written protein lists
    size_t ExperimentNum() const { return m_mapExperiments.size(); }

private:
    struct CEntry {
        std::string m_strSequence;
        std::vector<std::string> m_vProteins;
        std::vector<int> m_vCounts; // per experiment, in the order the experiments were first seen
        std::vector<double> m_vIntensities;
        std::vector<long long> m_vSpectrumIds;
        long long m_iRows = 0;
        std::vector<std::pair<size_t, long long>> m_vTableRows; // (table, rows), in the order first seen
        bool m_bUnique = false;
        bool m_bPlaced = false;
        CPeptidePlace m_place;
    };
    struct CExperiment {
        size_t m_iIndex = 0;
        std::string m_strRunName;
    };

    std::vector<CEntry> m_vEntries;
    std::unordered_map<std::string, size_t> m_mapEntryIndex;
    std::map<std::string, CExperiment> m_mapExperiments; // by name: the order of the columns
    struct CTimedRow {
        size_t m_iEntry = 0;
        CRetentionObservation m_observation;
    };
    std::vector<CTimedRow> m_vTimedRows;
    long long m_iNextSpectrumId = 0;
    size_t m_iTable = 0;
};

// The FASTA entries whose identifier (group 1 of strRule on the header line) is one of mapAccessions.
// Throws CImportError when the file cannot be opened, the rule is not a regular expression with a
// group, or the file fails its checks (no entry, an identifier naming two different sequences, a
// character that is no residue letter). Lower-case residues are read as upper case; the file's
// warnings go to the reporter's standard error.
std::vector<CProtein> ReadFastaProteins(const std::string& strPath, const std::string& strRule,
                                        const CProteinGroupMap& mapAccessions, CRunReporter& reporter);
