/*
 * Collects identification rows into one entry per plain peptide sequence, ties each entry to the
 * FASTA proteins that contain it, and writes the result as a peptide table, an experimental design
 * and a table of retention times. Rows come in through Add; Place then decides which entries stay,
 * and the output methods list just the entries it marked as placed. Renaming affects that matching
 * only if it comes before Place, which looks accessions up by exact name. Experiments have an
 * index in order of arrival, and each entry's counts and intensities are stored under it.
 * ReadFastaProteins supplies proteins in the form Place takes.
 */
#include "import/IdentificationFolder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <unordered_set>
#include <fstream>
#include <set>

#include "common/Number.h"
#include "common/OutputFile.h"
#include "common/OutputSet.h"
#include "common/Path.h"
#include "common/Text.h"
#include "input/FastaCheck.h"
#include "settings/BasicParameters.h"
#include "input/Protein.h"

void CIdentificationFolder::Add(const CPsmRow& row)
{
    auto [itExperiment, bNewExperiment] = m_mapExperiments.try_emplace(row.m_strExperiment);
    if (bNewExperiment) {
        // The new element is already in the map, so size minus one gives 0 for the first
        // experiment, 1 for the second. The index never changes afterwards, whatever order the map
        // is walked in.
        itExperiment->second.m_iIndex = m_mapExperiments.size() - 1;
        itExperiment->second.m_strRunName = row.m_strRunName;
    }
    const size_t iExperiment = itExperiment->second.m_iIndex;

    auto [itEntry, bNewEntry] = m_mapEntryIndex.try_emplace(row.m_strSequence, m_vEntries.size());
    if (bNewEntry) {
        CEntry& entry = m_vEntries.emplace_back();
        entry.m_strSequence = row.m_strSequence;
        // The flag comes from the first row of the sequence; later rows leave it alone.
        entry.m_bUnique = row.m_bUnique;
    }
    CEntry& entry = m_vEntries[itEntry->second];
    ++entry.m_iRows;
    // Rows are kept as runs of (table, rows), and a new run starts when the current table differs
    // from the last one. Three rows from table 0 and then two from table 1 give (0,3), (1,2),
    // which Place needs to correct each table's own tally.
    if (entry.m_vTableRows.empty() || entry.m_vTableRows.back().first != m_iTable) {
        entry.m_vTableRows.emplace_back(m_iTable, 0);
    }
    ++entry.m_vTableRows.back().second;
    // The union of the proteins keeps first-seen order, hence a search in the vector instead of a
    // set: the first protein that survives Place becomes the leading one.
    for (const std::string& strProtein : row.m_vProteins) {
        if (std::find(entry.m_vProteins.begin(), entry.m_vProteins.end(), strProtein) == entry.m_vProteins.end()) {
            entry.m_vProteins.push_back(strProtein);
        }
    }
    // A further row of the same spectrum has added its proteins and counts as a row read, but must
    // not add a second count, intensity or spectrum id. The return therefore has to stay below the
    // row counters and the protein loop.
    if (row.m_bSameSpectrum) {
        return;
    }
    // The vectors grow just far enough for this experiment: a first row in experiment 2 gives
    // counts 0, 0, 1. They may be shorter than the number of experiments, so readers must check
    // the index against the size.
    if (entry.m_vCounts.size() <= iExperiment) {
        entry.m_vCounts.resize(iExperiment + 1, 0);
        entry.m_vIntensities.resize(iExperiment + 1, 0.0);
    }
    ++entry.m_vCounts[iExperiment];
    entry.m_vIntensities[iExperiment] += row.m_dIntensity;
    entry.m_vSpectrumIds.push_back(m_iNextSpectrumId++);
    // NaN means the row has no retention time, so it yields no observation though it was counted
    // above.
    if (!std::isnan(row.m_dRetentionTime)) {
        CTimedRow& timed = m_vTimedRows.emplace_back();
        // An index stays valid when the entry vector grows and reallocates; a pointer would not.
        timed.m_iEntry = itEntry->second;
        timed.m_observation.m_strSequence = row.m_strSequence;
        timed.m_observation.m_strModifiedSequence = row.m_strModifiedSequence;
        timed.m_observation.m_iCharge = row.m_iCharge;
        // The run name stored with the experiment's first row is used, the same one the
        // experimental design lists under Name.
        timed.m_observation.m_strRun = itExperiment->second.m_strRunName;
        timed.m_observation.m_dRetentionTime = row.m_dRetentionTime;
        timed.m_observation.m_dIRT = row.m_dIRT;
    }
}

// Replaces accessions found in the map and keeps the others, in the same order. Two accessions
// that end up with one name are merged: A, B, C with B renamed to A becomes A, C.
void CIdentificationFolder::RenameProteins(const std::unordered_map<std::string, std::string>& mapRenamed)
{
    if (mapRenamed.empty()) {
        return;
    }
    for (CEntry& entry : m_vEntries) {
        std::vector<std::string> vProteins;
        for (const std::string& strProtein : entry.m_vProteins) {
            const auto it = mapRenamed.find(strProtein);
            // The reference may point into the entry's old vector, which is why the new list is
            // built apart and moved in after the loop.
            const std::string& strName = it != mapRenamed.end() ? it->second : strProtein;
            if (std::find(vProteins.begin(), vProteins.end(), strName) == vProteins.end()) {
                vProteins.push_back(strName);
            }
        }
        entry.m_vProteins = std::move(vProteins);
    }
}

std::vector<CRetentionObservation> CIdentificationFolder::RetentionObservations() const
{
    std::vector<CRetentionObservation> vRows;
    for (const CTimedRow& timed : m_vTimedRows) {
        if (m_vEntries[timed.m_iEntry].m_bPlaced) {
            vRows.push_back(timed.m_observation);
        }
    }
    return vRows;
}

// Lists each accession once with the value 0, in the map type ReadFastaProteins takes. After Place
// the entries hold just the proteins that matched, so a call then returns fewer.
CProteinGroupMap CIdentificationFolder::Accessions() const
{
    CProteinGroupMap mapAccessions;
    for (const CEntry& entry : m_vEntries) {
        for (const std::string& strProtein : entry.m_vProteins) {
            mapAccessions.emplace(strProtein, 0);
        }
    }
    return mapAccessions;
}

void CIdentificationFolder::Place(const std::vector<CProtein>& vProteins, CImportTally& tally)
{
    Place(vProteins, tally, nullptr);
}

void CIdentificationFolder::Place(const std::vector<CProtein>& vProteins, CImportTally& tally,
                                  std::vector<CImportTally>* pTables)
{
    // The keys are views into the names of vProteins, which must stay unchanged while the map is
    // in use. For a repeated name emplace keeps the first protein.
    std::unordered_map<std::string_view, const CProtein*> mapProteins;
    for (const CProtein& protein : vProteins) {
        mapProteins.emplace(protein.m_strProteinName, &protein);
    }
    for (CEntry& entry : m_vEntries) {
        std::vector<std::string> vHolding;
        for (const std::string& strProtein : entry.m_vProteins) {
            const auto it = mapProteins.find(strProtein);
            if (it == mapProteins.end()) {
                continue;
            }
            // The match is exact and case-sensitive, and gives the first occurrence if the peptide
            // repeats within the protein.
            const size_t iOffset = it->second->m_strSequence.find(entry.m_strSequence);
            if (iOffset == std::string::npos) {
                continue;
            }
            // The position is taken from the first protein that holds the peptide. That protein
            // also becomes the front of the list, so the windows, start and end in the table
            // belong to the leading protein.
            if (vHolding.empty()) {
                entry.m_place = PlacePeptide(it->second->m_strSequence, iOffset, entry.m_strSequence.size());
            }
            vHolding.push_back(strProtein);
        }
        entry.m_bPlaced = !vHolding.empty();
        entry.m_vProteins = std::move(vHolding);
        if (!entry.m_bPlaced) {
            // These rows were counted as kept when read, so they move from kept to skipped and
            // rows read still equals kept plus skipped. With 10 kept and an entry of 3 rows, 7
            // stay kept and 3 are skipped. The runs per table add up to the same 3.
            tally.m_iRowsKept -= entry.m_iRows;
            tally.Skip(ESkipReason::NoProteinInFasta, entry.m_iRows);
            for (const auto& [iTable, iRows] : entry.m_vTableRows) {
                if (pTables != nullptr && iTable < pTables->size()) {
                    (*pTables)[iTable].m_iRowsKept -= iRows;
                    (*pTables)[iTable].Skip(ESkipReason::NoProteinInFasta, iRows);
                }
            }
        }
    }
}

size_t CIdentificationFolder::PeptideNum() const
{
    return static_cast<size_t>(
        std::count_if(m_vEntries.begin(), m_vEntries.end(), [](const CEntry& entry) { return entry.m_bPlaced; }));
}

size_t CIdentificationFolder::ProteinNum() const
{
    // The set holds views into the entries' strings, which is enough to count distinct accessions
    // within this call.
    std::set<std::string_view> setProteins;
    for (const CEntry& entry : m_vEntries) {
        if (entry.m_bPlaced) {
            setProteins.insert(entry.m_vProteins.begin(), entry.m_vProteins.end());
        }
    }
    return setProteins.size();
}

std::string CIdentificationFolder::FormatPeptideTable() const
{
    std::string strOut = "Sequence\tN-term cleavage window\tC-term cleavage window\tAmino acid before\tFirst amino acid\t"
                         "Last amino acid\tAmino acid after\tLength\tProteins\tLeading razor protein\tStart position\t"
                         "End position\tUnique (Groups)\tUnique (Proteins)\tReverse\tPotential contaminant";
    // Header and rows walk the same map in the same order, which keeps each experiment's values
    // under its own heading.
    for (const auto& [strName, experiment] : m_mapExperiments) {
        strOut += "\tExperiment " + strName;
    }
    strOut += "\tIntensity";
    for (const auto& [strName, experiment] : m_mapExperiments) {
        strOut += "\tIntensity " + strName;
    }
    strOut += "\tMS/MS Count\tid\tMS/MS IDs\n";

    // The table lists the peptides by sequence, as the search engine's own tables do.
    std::vector<const CEntry*> vSorted;
    for (const CEntry& entry : m_vEntries) {
        if (entry.m_bPlaced) {
            vSorted.push_back(&entry);
        }
    }
    std::sort(vSorted.begin(), vSorted.end(),
              [](const CEntry* p1, const CEntry* p2) { return p1->m_strSequence < p2->m_strSequence; });
    long long iId = 0;
    for (const CEntry* pEntry : vSorted) {
        const CEntry& entry = *pEntry;
        const CPeptidePlace& place = entry.m_place;
        strOut += entry.m_strSequence;
        strOut += '\t' + place.m_strNTermWindow + '\t' + place.m_strCTermWindow + '\t';
        strOut += place.m_cBefore;
        strOut += '\t';
        // Characters are appended one at a time because adding '\t' to a char would be integer
        // arithmetic, not joining text.
        strOut += entry.m_strSequence.front();
        strOut += '\t';
        strOut += entry.m_strSequence.back();
        strOut += '\t';
        strOut += place.m_cAfter;
        strOut += '\t';
        AppendInt(strOut, static_cast<long long>(entry.m_strSequence.size()));
        strOut += '\t';
        for (size_t i = 0; i < entry.m_vProteins.size(); ++i) {
            strOut += (i > 0 ? ";" : "") + entry.m_vProteins[i];
        }
        // front() needs a non-empty list, which Place ensures for every entry it marks as placed.
        strOut += '\t' + entry.m_vProteins.front() + '\t';
        AppendInt(strOut, static_cast<long long>(place.m_iStart));
        strOut += '\t';
        AppendInt(strOut, static_cast<long long>(place.m_iEnd));
        // The first flag is the engine's, the second counts the proteins left after Place. A
        // peptide the engine reported as shared between two proteins, one of them absent from the
        // FASTA, gets "no" and then "yes".
        strOut += entry.m_bUnique ? "\tyes" : "\tno";
        strOut += entry.m_vProteins.size() == 1 ? "\tyes" : "\tno";
        strOut += "\t\t"; // neither a decoy nor a contaminant: those rows were skipped
        double dTotalIntensity = 0.0;
        // The total is summed while the counts are written, since its column comes before the
        // intensities per experiment.
        for (const auto& [strName, experiment] : m_mapExperiments) {
            strOut += '\t';
            AppendInt(strOut, experiment.m_iIndex < entry.m_vCounts.size() ? entry.m_vCounts[experiment.m_iIndex] : 0);
            if (experiment.m_iIndex < entry.m_vIntensities.size()) {
                dTotalIntensity += entry.m_vIntensities[experiment.m_iIndex];
            }
        }
        strOut += '\t';
        AppendDouble(strOut, dTotalIntensity);
        for (const auto& [strName, experiment] : m_mapExperiments) {
            strOut += '\t';
            AppendDouble(
                strOut, experiment.m_iIndex < entry.m_vIntensities.size() ? entry.m_vIntensities[experiment.m_iIndex] : 0.0);
        }
        strOut += '\t';
        // One id was stored for each counted spectrum, so the number of ids equals the sum of the
        // experiment counts.
        AppendInt(strOut, static_cast<long long>(entry.m_vSpectrumIds.size()));
        strOut += '\t';
        // Ids number the rows from 0 in sorted order, not in the order the peptides were read.
        AppendInt(strOut, iId++);
        strOut += '\t';
        for (size_t i = 0; i < entry.m_vSpectrumIds.size(); ++i) {
            if (i > 0) {
                strOut += ';';
            }
            AppendInt(strOut, entry.m_vSpectrumIds[i]);
        }
        strOut += '\n';
    }
    return strOut;
}

// Writes one line per experiment with the Fraction column left empty.
std::string CIdentificationFolder::FormatExperimentalDesign() const
{
    std::string strOut = "Name\tFraction\tExperiment\n";
    for (const auto& [strName, experiment] : m_mapExperiments) {
        strOut += experiment.m_strRunName + "\t\t" + strName + '\n';
    }
    return strOut;
}

namespace {

void WriteWholeFile(const std::string& strPath, const std::string& strText)
{
    COutputFile file;
    if (!file.Open(strPath)) {
        throw CImportError(strPath, 0, "cannot create the file");
    }
    file.Write(strText);
    // Closing is checked as well, because buffered data may fail to reach the disk only then.
    if (!file.CloseChecked()) {
        throw CImportError(strPath, 0, "cannot write the file");
    }
}

} // namespace

void CIdentificationFolder::Write(const std::string& strDirectory) const
{
    std::error_code ec;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(strDirectory, ec);
    if (ec) {
        throw CImportError(strDirectory, 0, "cannot create the folder: " + ec.message());
    }
    WriteWholeFile(JoinPath(strDirectory, "\\peptides.txt"), FormatPeptideTable());
    WriteWholeFile(JoinPath(strDirectory, "\\experimentalDesignTemplate.txt"), FormatExperimentalDesign());
}

// Returns the number of observations written; with none it writes no file and returns 0.
size_t CIdentificationFolder::WriteRetentionTimes(const std::string& strDirectory) const
{
    const std::string strPath = JoinPath(strDirectory, std::string("\\") + kRetentionTimesFileName);
    const std::vector<CRetentionObservation> vRows = RetentionObservations();
    if (vRows.empty()) {
        // An older file goes with the older tables (at the commit of their output set, if one is open).
        std::error_code ec;
        if (!LeaveOutOfOutputSet(strPath)) {
            // The error code overload does not throw, so a file that was never there is no
            // problem.
            std::filesystem::remove(strPath, ec);
        }
        return 0;
    }
    std::ostringstream oss;
    ::WriteRetentionTimes(oss, vRows);
    WriteWholeFile(strPath, oss.str());
    return vRows.size();
}

std::vector<CProtein> ReadFastaProteins(const std::string& strPath, const std::string& strRule,
                                        const CProteinGroupMap& mapAccessions, CRunReporter& reporter)
{
    CBasicParameters basicParameters;
    if (!basicParameters.m_regIdentifierParsingRule.Compile(strRule) ||
        basicParameters.m_regIdentifierParsingRule.CaptureGroupNum() < 1) {
        throw CImportError(strRule, 0, "the identifier rule must be a regular expression with a capture group");
    }
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        throw CImportError(strPath, 0, "cannot open the FASTA file");
    }
    std::ostringstream oss;
    // The whole text is held in memory because it is gone through twice, first by the check and
    // then by the reader.
    oss << ifs.rdbuf();
    const std::string strText = oss.str();
    // Checked whole as the other tools check it: a wrong file stops here with its place named.
    CFastaCheck check;
    std::string strError;
    if (!CheckFastaText(strText, strPath, basicParameters.m_regIdentifierParsingRule, check, strError)) {
        throw CImportError(CError::ToolInput(strError));
    }
    for (const std::string& strWarning : check.m_vWarnings) {
        reporter.Diagnostic("Warning:\t" + strWarning + "\n");
    }
    std::istringstream iss(strText);
    std::vector<CProtein> vProteins;
    ReadFastaStream(basicParameters, iss, strPath, vProteins, mapAccessions, nullptr, reporter);
    // An entry repeated exactly is taken once.
    std::unordered_set<std::string> setSeen;
    // insert reports false for a name already seen, so the first entry of each name stays.
    std::erase_if(vProteins, [&](const CProtein& protein) { return !setSeen.insert(protein.m_strProteinName).second; });
    // Place compares case-sensitively, so a sequence in lower case would not match a peptide in
    // capitals.
    UpperCaseSequences(vProteins);
    return vProteins;
}
