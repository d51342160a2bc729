#pragma once
// The identification tables of other search engines, read row by row into one common form: the
// peptide's plain sequence, its protein accessions, the run it was seen in and whether the engine
// calls it unique. Every row is either handed on or counted under the reason it cannot be used, so
// that rows read = rows kept + rows skipped.
#include <array>
#include <functional>
#include <istream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/Error.h"
#include "input/HeaderStyle.h"

enum class EEngine { FragPipe, DiaNN, Sage, Percolator, MzTab, Mokapot, MaxQuant };

// "fragpipe", "diann", "sage", "percolator", "mztab", "mokapot", "maxquant" (its evidence.txt);
// false for another name.
bool ParseEngine(std::string_view strName, EEngine& eEngine);
const char* EngineName(EEngine eEngine);

// Why an input row does not reach the peptide table.
enum class ESkipReason {
    Decoy,                  // a decoy match (the engine's flag, or every protein a decoy)
    Contaminant,            // every protein a contaminant
    NoProteinInFasta,       // none of its proteins is in the FASTA with the peptide inside it
    UnparsableModification, // a modified sequence whose notation cannot be read
    AboveQValue,            // above the q-value filter (engines that report one per row)
    BelowProbability,       // below the PeptideProphet probability filter (FragPipe)
};
constexpr size_t kSkipReasonNum = 6;
const char* SkipReasonText(ESkipReason eReason);

struct CImportTally {
    long long m_iRowsRead = 0;
    long long m_iRowsKept = 0;
    std::array<long long, kSkipReasonNum> m_aSkipped{};
    // What the reader noticed about the table as a whole (a comma-separated table, rows below a
    // probability no filter removed), one line each, for standard error.
    std::vector<std::string> m_vNotes;

    void Skip(ESkipReason eReason, long long iRows = 1) { m_aSkipped[static_cast<size_t>(eReason)] += iRows; }
    long long Skipped(ESkipReason eReason) const { return m_aSkipped[static_cast<size_t>(eReason)]; }
    long long SkippedTotal() const;
    void Add(const CImportTally& other);
    // "12 read, 10 kept, skipped: 1 decoy, 1 contaminant" (reasons without rows left out).
    std::string Describe() const;
};

// A file that cannot be read as the engine's table: the path, the line (0 when none applies) and why.
class CImportError : public CError {
public:
    CImportError(const std::string& strPath, long long iLine, const std::string& strReason);
    // A table reader's error, whose reason already names the file and the line.
    explicit CImportError(const CError& tableError);
};

struct CImportOptions {
    // Accessions of decoys and of contaminants start with these; empty takes every usual prefix
    // (DefaultDecoyPrefixes, DefaultContaminantPrefixes).
    std::string m_strDecoyPrefix;
    std::string m_strContaminantPrefix;
    // Rows of a larger q-value are skipped (DIA-NN, Sage, Percolator report one per row).
    double m_dMaxQValue = 0.01;
    // FragPipe rows of a smaller PeptideProphet probability are skipped; 0 keeps every row.
    double m_dMinProbability = 0.0;
    // Accessions of contaminants whatever their prefix: the entries of a FASTA of common
    // contaminants (cRAP), each under its first word and its accession (ContaminantAccessions).
    std::unordered_set<std::string> m_setContaminants;
};

// The accessions of every entry of a contaminant FASTA (a cRAP file), each under its first word and
// its accession, as engines write them. Throws CImportError when the file cannot be opened or holds
// no header line.
std::unordered_set<std::string> ContaminantAccessions(const std::string& strPath);

// One usable identification row.
struct CPsmRow {
    std::string m_strSequence;            // plain residues, modifications stripped
    std::vector<std::string> m_vProteins; // target accessions, in the engine's order
    std::string m_strRunName;             // the raw file (or run) as the engine names it
    std::string m_strExperiment;          // the short name of that run
    bool m_bUnique = false;               // the engine's own flag, or a single protein where it has none
    bool m_bSameSpectrum = false;         // another row of the spectrum of the previous row (more proteins, no new count)
    double m_dIntensity = 0.0;
    long long m_iLine = 0;
    int m_iCharge = 0;                                                  // precursor charge, 0 when the engine gives none
    std::string m_strModifiedSequence;                                  // the modified sequence as the engine wrote it
    double m_dRetentionTime = std::numeric_limits<double>::quiet_NaN(); // minutes, whatever the engine's unit
    double m_dIRT = std::numeric_limits<double>::quiet_NaN();           // the engine's indexed retention time
};

using CPsmRowSink = std::function<void(CPsmRow&)>;

// Reads one engine's table. Read throws CImportError when the header lacks a column the engine
// writes (naming every missing one) or a row is cut short.
class CEngineReader {
public:
    virtual ~CEngineReader() = default;
    virtual void Read(std::istream& is, const std::string& strPath, CImportTally& tally, const CPsmRowSink& sink) = 0;
};

std::unique_ptr<CEngineReader> MakeEngineReader(EEngine eEngine, const CImportOptions& options);

// The prefixes an engine marks decoy and contaminant accessions with when the options give none.
std::string DefaultDecoyPrefix(EEngine eEngine);
std::string DefaultContaminantPrefix(EEngine eEngine);
// The readers take DefaultDecoyPrefixes and DefaultContaminantPrefixes (input/HeaderStyle.h) when
// the options give none, whatever the engine.

// The tables read so far, by path and by content: a table given twice (the same path, a copy, or
// the same table inside a zip archive) would count every identification twice.
class CSeenInputs {
public:
    // Throws CImportError naming both inputs when strPath names a file already given.
    void CheckPath(const std::string& strPath);
    // Throws CImportError naming both tables when a table of the same content was read before.
    void CheckContent(const std::string& strName, unsigned long long iSize, unsigned long long iDigest);

private:
    std::unordered_map<std::string, std::string> m_mapPaths;    // canonical path -> as given
    std::unordered_map<std::string, std::string> m_mapContents; // size and digest -> name
};

// The digest CSeenInputs compares: text cut into 1 MiB pieces, each hashed.
unsigned long long TextDigest(std::string_view strText);

// Reads the input at strPath with the reader: a table, or a zip archive whose every file is one
// table. fnTable(strName, tally) is called after each table with the name shown in messages
// ("archive.zip:member" inside an archive) and its own tally; total gets every table's rows. With
// pSeen, a table read before (by path or content) is refused before any of its rows is read.
void ReadEngineInput(CEngineReader& reader, const std::string& strPath, const CPsmRowSink& sink, CImportTally& total,
                     const std::function<void(const std::string&, const CImportTally&)>& fnTable,
                     CSeenInputs* pSeen = nullptr);
