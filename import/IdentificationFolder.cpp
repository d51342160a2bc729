/*
 * Collects identification rows into one entry per plain sequence, ties the entries to FASTA
 * proteins and renders the peptide and design tables as text. The calls build on each other: Add
 * gathers rows, Accessions gives ReadFastaProteins its filter, Place narrows each entry to the
 * proteins that hold it, and Write formats and stores both tables. Entries that fail placement
 * stay in the vector with m_bPlaced false, so the counts and the peptide table test that flag. An
 * experiment's index links the name-ordered map to the per-entry vectors.
 */
#include "import/IdentificationFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "common/Number.h"
#include "common/OutputFile.h"
#include "common/Path.h"
#include "common/Text.h"
#include "settings/BasicParameters.h"

void CIdentificationFolder::Add(const CPsmRow& row)
{
    // The index follows first sight while the map sorts by name: if "B" arrives before "A", B
    // keeps slot 0 and A gets slot 1, yet the columns come out A, B. Indices must not change
    // later, since the entries' vectors are addressed by them.
    auto [itExperiment, bNewExperiment] = m_mapExperiments.try_emplace(row.m_strExperiment);
    if (bNewExperiment) {
        itExperiment->second.m_iIndex = m_mapExperiments.size() - 1;
        itExperiment->second.m_strRunName = row.m_strRunName;
    }
    const size_t iExperiment = itExperiment->second.m_iIndex;

    // The size taken before the insertion is the position emplace_back fills next, so index map
    // and vector stay in step.
    auto [itEntry, bNewEntry] = m_mapEntryIndex.try_emplace(row.m_strSequence, m_vEntries.size());
    if (bNewEntry) {
        CEntry& entry = m_vEntries.emplace_back();
        entry.m_strSequence = row.m_strSequence;
        entry.m_bUnique = row.m_bUnique;
    }
    CEntry& entry = m_vEntries[itEntry->second];
    ++entry.m_iRows;
    // The union keeps first-seen order, which matters because Place takes the first protein that
    // holds the peptide as the leading one.
    for (const std::string& strProtein : row.m_vProteins) {
        if (std::find(entry.m_vProteins.begin(), entry.m_vProteins.end(), strProtein) == entry.m_vProteins.end()) {
            entry.m_vProteins.push_back(strProtein);
        }
    }
    // Such a row has already added its proteins and raised m_iRows, but brings no new spectrum:
    // one spectrum spread over three rows gives m_iRows 3, one count, one intensity and one id.
    if (row.m_bSameSpectrum) {
        return;
    }
    // Both vectors grow together and only as far as needed: a first row in experiment 2 makes them
    // three long, with zeros in slots 0 and 1. Readers must treat a missing slot as zero.
    if (entry.m_vCounts.size() <= iExperiment) {
        entry.m_vCounts.resize(iExperiment + 1, 0);
        entry.m_vIntensities.resize(iExperiment + 1, 0.0);
    }
    ++entry.m_vCounts[iExperiment];
    entry.m_vIntensities[iExperiment] += row.m_dIntensity;
    entry.m_vSpectrumIds.push_back(m_iNextSpectrumId++);
}

// Call this before Place, which removes accessions from the entries. Duplicates collapse in the
// map, and each value starts at 0.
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
    // The keys are views into the names held by vProteins, so they are valid only while that
    // vector is unchanged. Of two proteins with one name, the first is kept.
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
            const size_t iOffset = it->second->m_strSequence.find(entry.m_strSequence);
            if (iOffset == std::string::npos) {
                continue;
            }
            // Only the first holding protein sets the place. With proteins P1, P2, P3 where P1
            // lacks the sequence, P2 gives the offsets and windows and leads the list.
            if (vHolding.empty()) {
                entry.m_place = PlacePeptide(it->second->m_strSequence, iOffset, entry.m_strSequence.size());
            }
            vHolding.push_back(strProtein);
        }
        // The flag has to be taken before the move, after which the content of vHolding is
        // unspecified.
        entry.m_bPlaced = !vHolding.empty();
        entry.m_vProteins = std::move(vHolding);
        // The rows move from kept to skipped by the same number, so the sum of the two is
        // unchanged. This expects the tally to have counted them as kept, and a second call would
        // move them again.
        if (!entry.m_bPlaced) {
            tally.m_iRowsKept -= entry.m_iRows;
            tally.Skip(ESkipReason::NoProteinInFasta, entry.m_iRows);
        }
    }
}

size_t CIdentificationFolder::PeptideNum() const
{
    return static_cast<size_t>(
        std::count_if(m_vEntries.begin(), m_vEntries.end(), [](const CEntry& entry) { return entry.m_bPlaced; }));
}

// The set holds views into the entries' own strings, so a protein shared by several peptides
// counts once without being copied.
size_t CIdentificationFolder::ProteinNum() const
{
    std::set<std::string_view> setProteins;
    for (const CEntry& entry : m_vEntries) {
        if (entry.m_bPlaced) {
            setProteins.insert(entry.m_vProteins.begin(), entry.m_vProteins.end());
        }
    }
    return setProteins.size();
}

// Needs Place to have run, since only placed entries are written; that guarantees a non-empty
// protein list for front(). The sequences must be non-empty too. The header and the rows walk the
// same experiment map, which keeps the columns aligned.
std::string CIdentificationFolder::FormatPeptideTable() const
{
    std::string strOut = "Sequence\tN-term cleavage window\tC-term cleavage window\tAmino acid before\tFirst amino acid\t"
                         "Last amino acid\tAmino acid after\tLength\tProteins\tLeading razor protein\tStart position\t"
                         "End position\tUnique (Groups)\tUnique (Proteins)\tReverse\tPotential contaminant";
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
    // Sequences are unique among the entries, so there are no ties and the order, and with it the
    // id column, does not depend on the order of the input rows.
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
        strOut += '\t' + entry.m_vProteins.front() + '\t';
        AppendInt(strOut, static_cast<long long>(place.m_iStart));
        strOut += '\t';
        AppendInt(strOut, static_cast<long long>(place.m_iEnd));
        // The two answers can differ: the first is the flag from the peptide's first row, the
        // second counts the proteins left after placement. A peptide flagged not unique whose list
        // shrank to one protein gives "no" and "yes".
        strOut += entry.m_bUnique ? "\tyes" : "\tno";
        strOut += entry.m_vProteins.size() == 1 ? "\tyes" : "\tno";
        strOut += "\t\t"; // neither a decoy nor a contaminant: those rows were skipped
        double dTotalIntensity = 0.0;
        for (const auto& [strName, experiment] : m_mapExperiments) {
            strOut += '\t';
            // An entry's vectors end at the highest experiment index it was seen in, hence the
            // bound checks. The total is summed in this loop because its column precedes the
            // single intensities.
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
        // Each counted spectrum added one id, so this number equals the sum of the experiment
        // counts.
        AppendInt(strOut, static_cast<long long>(entry.m_vSpectrumIds.size()));
        strOut += '\t';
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

// Gives one line per experiment, with the run name that was seen first for it and an empty
// Fraction field.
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
    if (!file.CloseChecked()) {
        throw CImportError(strPath, 0, "cannot write the file");
    }
}

} // namespace

void CIdentificationFolder::Write(const std::string& strDirectory) const
{
    // The error_code form reports failure without throwing a filesystem exception, so callers get
    // a CImportError instead. A folder that already exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(strDirectory, ec);
    if (ec) {
        throw CImportError(strDirectory, 0, "cannot create the folder: " + ec.message());
    }
    WriteWholeFile(JoinPath(strDirectory, "\\peptides.txt"), FormatPeptideTable());
    WriteWholeFile(JoinPath(strDirectory, "\\experimentalDesignTemplate.txt"), FormatExperimentalDesign());
}

std::vector<CProtein> ReadFastaProteins(const std::string& strPath, const std::string& strRule,
                                        const CProteinGroupMap& mapAccessions, CRunReporter& reporter)
{
    // The rule is compiled before the file is opened, and the group count is asked for only once
    // compiling has succeeded. The error carries the rule's text where a path normally stands.
    CBasicParameters basicParameters;
    if (!basicParameters.m_regIdentifierParsingRule.Compile(strRule) ||
        basicParameters.m_regIdentifierParsingRule.CaptureGroupNum() < 1) {
        throw CImportError(strRule, 0, "the identifier rule must be a regular expression with a capture group");
    }
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        throw CImportError(strPath, 0, "cannot open the FASTA file");
    }
    std::vector<CProtein> vProteins;
    ReadFastaStream(basicParameters, ifs, strPath, vProteins, mapAccessions, nullptr, reporter);
    return vProteins;
}
