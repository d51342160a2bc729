#include "input/PeptideTable.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "common/Path.h"
#include "common/Report.h"
#include "common/Text.h"

namespace {

// Where the columns a loader needs stand in the header.
struct CPeptideColumns {
    int m_iSequence = -1;
    int m_iId = -1;
    int m_iProteins = -1;
    int m_iUnique = -1;
    int m_iReverse = -1;
    int m_iContaminant = -1;
    int m_iMsMsIds = -1;
    size_t m_iFieldsNeeded = 0; // a row needs at least this many fields
};

int RequireColumn(const CColumnMap& mapColumns, const std::string& strName, const std::string& strConsole,
                  const std::string& strLog)
{
    const auto it = mapColumns.find(strName);
    if (it == mapColumns.end()) {
        Fatal(strConsole, strLog, EExitStatus::InputError);
    }
    return it->second;
}

// Most column messages share one wording; "id" and the intensity columns have their own.
int RequireNamedColumn(const CColumnMap& mapColumns, const std::string& strName)
{
    const std::string strText = "Cannot find the column \"" + strName + "\" in the peptides.txt\n";
    return RequireColumn(mapColumns, strName, strText, "Error:\t" + strText);
}

int RequireContaminantColumn(const CColumnMap& mapColumns)
{
    auto it = mapColumns.find("Potential contaminant");
    if (it == mapColumns.end()) {
        it = mapColumns.find("Contaminant");
    }
    if (it == mapColumns.end()) {
        const std::string strText = "Cannot find the column \"Potential contaminant\" in the peptides.txt\n";
        Fatal(strText, "Error:\t" + strText, EExitStatus::InputError);
    }
    return it->second;
}

// Reads the header line and looks the columns up in the order their messages are checked.
CPeptideColumns ReadPeptideHeader(std::istream& is, const CExperimentalDesign* pDesign)
{
    std::string strHeader;
    bool bLineFeed = false;
    ReadTextLine(is, strHeader, bLineFeed);
    if (bLineFeed) {
        strHeader += '\n';
    }
    CColumnMap mapColumns;
    ReadHeaderColumns(strHeader, mapColumns);

    CPeptideColumns columns;
    columns.m_iSequence = RequireNamedColumn(mapColumns, "Sequence");
    if (pDesign != nullptr) {
        const std::string strIdText = "Cannot find the column \"id\" in the peptides.txt.\n";
        columns.m_iId = RequireColumn(mapColumns, "id", strIdText, "Error:\t" + strIdText);
    }
    columns.m_iProteins = RequireNamedColumn(mapColumns, "Proteins");
    if (pDesign != nullptr) {
        columns.m_iUnique = RequireNamedColumn(mapColumns, "Unique (Groups)");
    }
    columns.m_iReverse = RequireNamedColumn(mapColumns, "Reverse");
    columns.m_iContaminant = RequireContaminantColumn(mapColumns);
    if (pDesign != nullptr) {
        for (const auto& [strExperiment, strColumn] : pDesign->m_mapIntensityColumns) {
            if (mapColumns.find(strColumn) == mapColumns.end()) {
                Fatal("Error:\tCannot find the column \"" + strColumn + "\" in the peptides.txt.", EExitStatus::InputError);
            }
        }
        columns.m_iMsMsIds = RequireNamedColumn(mapColumns, "MS/MS IDs");
    }
    const int aiUsed[] = {columns.m_iSequence, columns.m_iId,           columns.m_iProteins, columns.m_iUnique,
                          columns.m_iReverse,  columns.m_iContaminant, columns.m_iMsMsIds};
    columns.m_iFieldsNeeded = static_cast<size_t>(*std::max_element(std::begin(aiUsed), std::end(aiUsed)) + 1);
    return columns;
}

// The accessions of a row without the contaminant ones (when contaminants are to be removed).
void ReadAccessions(const CBasicParameters& basicParameters, const std::string& strProteins,
                    std::vector<std::string>& vAccessions)
{
    SplitString(strProteins, ';', vAccessions);
    if (!basicParameters.m_bIfExistContaminantProtein) {
        return;
    }
    const std::string& strPrefix = basicParameters.m_strPrefixOfContaminantProtein;
    std::erase_if(vAccessions, [&](const std::string& strAccession) {
        return strAccession.size() >= strPrefix.size() && strAccession.compare(0, strPrefix.size(), strPrefix) == 0;
    });
}

// The number of ";"-separated entries, counted without splitting (a field can list many spectra).
int CountListEntries(const std::string& strField)
{
    if (strField.empty()) {
        return 0;
    }
    return static_cast<int>(std::count(strField.begin(), strField.end(), ';')) + 1;
}

// Walks the data rows: blank rows are skipped, short rows are skipped with a warning.
// The accessions of a row that is neither a decoy nor a contaminant; false for a row the readers skip
// (a decoy or contaminant row, or one whose every accession was a removed contaminant).
bool ReadRowAccessions(const CBasicParameters& basicParameters, const CPeptideColumns& columns,
                       const std::vector<std::string>& vFields, std::vector<std::string>& vAccessions)
{
    if (!vFields[columns.m_iReverse].empty() || !vFields[columns.m_iContaminant].empty()) {
        return false;
    }
    ReadAccessions(basicParameters, vFields[columns.m_iProteins], vAccessions);
    return !(basicParameters.m_bIfExistContaminantProtein && vAccessions.empty());
}

// False, with a warning, for a peptide without any accession: the readers leave it out.
bool HasAccessions(const std::string& strSequence, const std::vector<std::string>& vAccessions)
{
    if (vAccessions.empty()) {
        Report("Warning:\tPeptide " + strSequence + " do not have corresponding proteins.\n");
        return false;
    }
    return true;
}

// A peptide of the table with its accessions, the first one its protein; false, with a warning, for a
// peptide without any accession.
bool MakeTablePeptide(const std::string& strSequence, const std::vector<std::string>& vAccessions, CPeptide& peptide)
{
    peptide.m_strSequence = strSequence;
    if (!HasAccessions(strSequence, vAccessions)) {
        return false;
    }
    peptide.m_strProteinName = vAccessions.front();
    peptide.m_vProteinNames = vAccessions;
    return true;
}

// Every row the all-peptides reader keeps, as its sequence and accessions, in table order.
template <typename Visit>
void ForEachTablePeptide(const CBasicParameters& basicParameters, std::istream& is, const std::string& strPath,
                         Visit visit)
{
    const CPeptideColumns columns = ReadPeptideHeader(is, nullptr);
    std::vector<std::string> vAccessions;
    ForEachDataRow(is, strPath, columns.m_iFieldsNeeded, [&](const std::vector<std::string>& vFields) {
        if (ReadRowAccessions(basicParameters, columns, vFields, vAccessions) &&
            HasAccessions(vFields[columns.m_iSequence], vAccessions)) {
            visit(vFields[columns.m_iSequence], vAccessions);
        }
    });
}

void OpenPeptideTable(std::ifstream& ifs, const std::string& strPath)
{
    if (!OpenInputFile(ifs, strPath)) {
        Fatal("Cannot open " + strPath + "\n",
              "Error:\tCannot open " + strPath + ". The path of Peptides.txt is needed here.\n", EExitStatus::InputError);
    }
}

} // namespace

std::string PeptideTablePath(const std::string& strIdentResultDirectoryPath)
{
    const std::string strPath = JoinPath(strIdentResultDirectoryPath, "\\Peptides.txt");
    std::error_code ec;
    if (std::filesystem::exists(strPath, ec)) {
        return strPath;
    }
    const std::string strLowerCasePath = JoinPath(strIdentResultDirectoryPath, "\\peptides.txt");
    if (std::filesystem::exists(strLowerCasePath, ec)) {
        return strLowerCasePath;
    }
    return strPath;
}

void ReadGroupUniquePeptides(const CExperimentalDesign& design, const CBasicParameters& basicParameters,
                             std::istream& is, const std::string& strPath, std::vector<CPeptide>& vPeptides)
{
    const CPeptideColumns columns = ReadPeptideHeader(is, &design);
    std::vector<std::string> vAccessions;
    ForEachDataRow(is, strPath, columns.m_iFieldsNeeded, [&](const std::vector<std::string>& vFields) {
        if (!ReadRowAccessions(basicParameters, columns, vFields, vAccessions)) {
            return;
        }
        if (vFields[columns.m_iUnique] == "no") {
            return;
        }
        CPeptide peptide;
        if (!MakeTablePeptide(vFields[columns.m_iSequence], vAccessions, peptide)) {
            return;
        }
        peptide.m_iSpectralCount = CountListEntries(vFields[columns.m_iMsMsIds]);
        vPeptides.push_back(std::move(peptide));
    });
}

void ReadAllPeptides(const CBasicParameters& basicParameters, std::istream& is, const std::string& strPath,
                     std::vector<CPeptide>& vPeptides)
{
    ForEachTablePeptide(basicParameters, is, strPath,
                        [&](const std::string& strSequence, const std::vector<std::string>& vAccessions) {
                            CPeptide& peptide = vPeptides.emplace_back();
                            peptide.m_strSequence = strSequence;
                            peptide.m_strProteinName = vAccessions.front();
                            peptide.m_vProteinNames = vAccessions;
                        });
}

void ReadIdentifiedSequences(const CBasicParameters& basicParameters, std::istream& is, const std::string& strPath,
                             CSequenceSet& sequences)
{
    ForEachTablePeptide(basicParameters, is, strPath,
                        [&](const std::string& strSequence, const std::vector<std::string>&) {
                            sequences.Add(strSequence);
                        });
    sequences.Seal();
}

void LoadGroupUniquePeptides(const CExperimentalDesign& design, const CBasicParameters& basicParameters,
                             const std::string& strPath, std::vector<CPeptide>& vPeptides)
{
    Report("Load group unique peptides from " + strPath + "\n");
    std::ifstream ifs;
    OpenPeptideTable(ifs, strPath);
    ReadGroupUniquePeptides(design, basicParameters, ifs, strPath, vPeptides);
    Report("\tLoaded " + std::to_string(vPeptides.size()) + " group unique peptides.\n");
}

void LoadAllPeptides(const CBasicParameters& basicParameters, const std::string& strPath,
                     std::vector<CPeptide>& vPeptides)
{
    std::ifstream ifs;
    OpenPeptideTable(ifs, strPath);
    ReadAllPeptides(basicParameters, ifs, strPath, vPeptides);
}

void LoadIdentifiedPeptides(const CBasicParameters& basicParameters, std::vector<CPeptide>& vPeptides)
{
    CExperimentalDesign design;
    ReadExperimentalDesign(design, basicParameters.m_strExperimentalDesignPath);
    LoadGroupUniquePeptides(design, basicParameters, PeptideTablePath(basicParameters.m_strIdentResultDirectoryPath),
                            vPeptides);
}

void CSequenceSet::Add(std::string_view strSequence)
{
    m_vSpans.emplace_back(m_strText.size(), strSequence.size());
    m_strText.append(strSequence);
}

void CSequenceSet::Seal()
{
    m_setViews.clear();
    m_setViews.reserve(m_vSpans.size());
    const std::string_view strText = m_strText;
    for (const auto& [iStart, iLength] : m_vSpans) {
        m_setViews.insert(strText.substr(iStart, iLength));
    }
    std::vector<std::pair<size_t, size_t>>().swap(m_vSpans);
}

bool CSequenceSet::Contains(std::string_view strSequence) const
{
    return m_setViews.count(strSequence) != 0;
}

void MarkIdentifiedDigestedPeptides(const CBasicParameters& basicParameters, std::vector<CPeptide>& vDigestedPeptides)
{
    // Only the sequences of the table are needed: held as one text, not as peptide records, because the
    // digest is in memory at the same time.
    const std::string strPath = PeptideTablePath(basicParameters.m_strIdentResultDirectoryPath);
    std::ifstream ifs;
    OpenPeptideTable(ifs, strPath);
    CSequenceSet sequences;
    ReadIdentifiedSequences(basicParameters, ifs, strPath, sequences);
    for (CPeptide& peptide : vDigestedPeptides) {
        peptide.m_bIdentified = sequences.Contains(peptide.m_strSequence);
    }
}
