#include "input/PeptideTable.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unordered_set>

#include "common/Error.h"
#include "common/BlockPipeline.h"
#include "common/Path.h"
#include "common/Text.h"
#include "input/Peptide.h"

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
        throw CError(strConsole, strLog, EExitStatus::InputError);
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
        throw CError(strText, "Error:\t" + strText, EExitStatus::InputError);
    }
    return it->second;
}

// Columns a table lacks, said plainly on standard error with the file and line, and with the header's
// first columns: a table of another search engine, or one whose columns were renamed, shows at once.
void ExplainMissingColumns(const CColumnMap& mapColumns, const std::string& strHeader, const std::string& strPath,
                           const CExperimentalDesign* pDesign, CRunReporter& reporter)
{
    // In the order the columns are looked up, the contaminant column under either of its names.
    const auto Has = [&](const std::string& strName) { return mapColumns.find(strName) != mapColumns.end(); };
    std::vector<std::string> vMissing;
    const auto Need = [&](const std::string& strName, bool bPresent) {
        if (!bPresent) {
            vMissing.push_back("\"" + strName + "\"");
        }
    };
    Need("Sequence", Has("Sequence"));
    if (pDesign != nullptr) {
        Need("id", Has("id"));
    }
    Need("Proteins", Has("Proteins"));
    if (pDesign != nullptr) {
        Need("Unique (Groups)", Has("Unique (Groups)"));
    }
    Need("Reverse", Has("Reverse"));
    if (!Has("Potential contaminant") && !Has("Contaminant")) {
        vMissing.push_back("\"Potential contaminant\" (or \"Contaminant\")");
    }
    if (pDesign != nullptr) {
        for (const auto& [strExperiment, strColumn] : pDesign->m_mapIntensityColumns) {
            Need(strColumn, Has(strColumn));
        }
        Need("MS/MS IDs", Has("MS/MS IDs"));
    }
    std::string strMissing;
    for (size_t i = 0; i < vMissing.size(); ++i) {
        strMissing += (i == 0 ? "" : ", ") + vMissing[i];
    }
    if (strMissing.empty()) {
        return;
    }
    constexpr size_t kShownColumns = 5;
    std::string strFirst;
    // The header line keeps its line feed for the column reader; the names shown do not.
    const std::string strLine =
        !strHeader.empty() && strHeader.back() == '\n' ? strHeader.substr(0, strHeader.size() - 1) : strHeader;
    std::vector<std::string> vColumns = SplitString(strLine, '\t');
    for (size_t i = 0; i < vColumns.size() && i < kShownColumns; ++i) {
        strFirst += (i == 0 ? "\"" : ", \"") + vColumns[i] + "\"";
    }
    reporter.Diagnostic("Error:\t" + strPath + " line 1: the header lacks the column" + (vMissing.size() == 1 ? " " : "s ") +
                        strMissing + " of the search engine's peptide table; its first columns are " +
                        (strFirst.empty() ? std::string("none") : strFirst) +
                        ". A table of another search engine does not fit: give the folder of the search engine's "
                        "peptides.txt, or name the columns as it does.\n");
}

// Reads the header line and looks the columns up in the order their messages are checked. The
// explanation of missing columns reaches the reporter before the error of the first one is thrown.
CPeptideColumns ReadPeptideHeader(std::istream& is, const std::string& strPath, const CExperimentalDesign* pDesign,
                                  CRunReporter& reporter)
{
    std::string strHeader;
    bool bLineFeed = false;
    ReadTextLine(is, strHeader, bLineFeed);
    if (bLineFeed) {
        strHeader += '\n';
    }
    CColumnMap mapColumns;
    ReadHeaderColumns(strHeader, mapColumns);
    ExplainMissingColumns(mapColumns, strHeader, strPath, pDesign, reporter);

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
                throw CError("Error:\tCannot find the column \"" + strColumn + "\" in the peptides.txt.",
                             EExitStatus::InputError);
            }
        }
        columns.m_iMsMsIds = RequireNamedColumn(mapColumns, "MS/MS IDs");
    }
    const int aiUsed[] = {columns.m_iSequence, columns.m_iId,          columns.m_iProteins, columns.m_iUnique,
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

std::string NoAccessionText(const std::string& strSequence)
{
    return "Warning:\tPeptide " + strSequence + " do not have corresponding proteins.\n";
}

// False, with a warning, for a peptide without any accession: the readers leave it out.
bool HasAccessions(const std::string& strSequence, const std::vector<std::string>& vAccessions, CRunReporter& reporter)
{
    if (vAccessions.empty()) {
        reporter.Report(NoAccessionText(strSequence));
        return false;
    }
    return true;
}

// Every row the all-peptides reader keeps, as its sequence and accessions, in table order.
template <typename Visit>
void ForEachTablePeptide(const CBasicParameters& basicParameters, std::istream& is, const std::string& strPath, Visit visit,
                         CRunReporter& reporter)
{
    const CPeptideColumns columns = ReadPeptideHeader(is, strPath, nullptr, reporter);
    std::vector<std::string> vAccessions;
    ForEachDataRow(
        is, strPath, columns.m_iFieldsNeeded,
        [&](const std::vector<std::string>& vFields) {
            if (ReadRowAccessions(basicParameters, columns, vFields, vAccessions) &&
                HasAccessions(vFields[columns.m_iSequence], vAccessions, reporter)) {
                visit(vFields[columns.m_iSequence], vAccessions);
            }
        },
        reporter);
}

// The data rows of a table read in pieces of about kChunkSize bytes (whole lines), each piece cut
// into blocks of lines that threads parse at once (pieces large enough that starting the threads of a
// piece costs little beside parsing it). parseRow(vFields, messages, vResults) runs on any
// thread for every row with enough fields and may keep results and messages; the messages (with the
// short-row warnings) are handed to the reporter and takeResults(vResults) called on this thread, block
// after block in table order, so the results and the console read as a reading line after line gives
// them. Lines
// are those of ReadTextLine: a carriage return before a line feed is dropped, a last line without a
// line feed is kept as it is; blank lines are skipped silently.
constexpr size_t kChunkSize = 4 << 20;
constexpr size_t kRowBlockSize = 256;

struct CTableLine {
    size_t m_iStart;
    size_t m_iLength;
};

template <typename TResult, typename TParseRow, typename TTakeResults>
void ForEachDataRowOnThreads(std::istream& is, const std::string& strPath, size_t iFieldsNeeded, int iThreadNum,
                             TParseRow parseRow, TTakeResults takeResults, CRunReporter& reporter)
{
    // The piece lives in a buffer that is never cleared beforehand: the stream overwrites what it holds.
    std::unique_ptr<char[]> pBuffer;
    size_t iCapacity = 0;
    size_t iKept = 0;
    std::vector<CTableLine> vLines;
    long long iFirstLineNumber = 2; // the header is line 1
    bool bEnd = false;
    while (!bEnd) {
        // The next piece: what was left of the last one (a line begun but not ended), and more bytes.
        if (iKept + kChunkSize > iCapacity) {
            const size_t iNewCapacity = std::max(2 * iCapacity, iKept + kChunkSize);
            std::unique_ptr<char[]> pNew(new char[iNewCapacity]);
            if (iKept > 0) {
                std::memcpy(pNew.get(), pBuffer.get(), iKept);
            }
            pBuffer = std::move(pNew);
            iCapacity = iNewCapacity;
        }
        is.read(pBuffer.get() + iKept, static_cast<std::streamsize>(kChunkSize));
        const std::string_view strChunk(pBuffer.get(), iKept + static_cast<size_t>(is.gcount()));
        bEnd = is.gcount() == 0 || !is;
        // Whole lines only; at the end of the table the last line needs no line feed.
        vLines.clear();
        size_t iStart = 0;
        for (;;) {
            const size_t iFeed = strChunk.find('\n', iStart);
            if (iFeed == std::string_view::npos) {
                break;
            }
            size_t iLength = iFeed - iStart;
            if (iLength > 0 && strChunk[iFeed - 1] == '\r') {
                --iLength;
            }
            vLines.push_back({iStart, iLength});
            iStart = iFeed + 1;
        }
        if (bEnd && iStart < strChunk.size()) {
            vLines.push_back({iStart, strChunk.size() - iStart});
            iStart = strChunk.size();
        }

        std::vector<std::vector<TResult>> vBlockResults((vLines.size() + kRowBlockSize - 1) / kRowBlockSize);
        const auto fnParse = [&](CRowBlock& block) {
            std::vector<TResult>& vResults = vBlockResults[block.m_iBegin / kRowBlockSize];
            std::string strLine;
            std::vector<std::string> vFields;
            for (size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
                if (vLines[i].m_iLength == 0) {
                    continue;
                }
                strLine.assign(strChunk.data() + vLines[i].m_iStart, vLines[i].m_iLength);
                SplitString(strLine, '\t', vFields);
                if (vFields.size() < iFieldsNeeded) {
                    block.m_messages.Report(
                        ShortRowText(iFirstLineNumber + static_cast<long long>(i), strPath, vFields.size()));
                    continue;
                }
                parseRow(vFields, block.m_messages, vResults);
            }
        };
        const auto fnTake = [&](CRowBlock& block) {
            block.m_messages.Emit(reporter);
            std::vector<TResult>& vResults = vBlockResults[block.m_iBegin / kRowBlockSize];
            takeResults(vResults);
            std::vector<TResult>().swap(vResults);
        };
        RunOrderedBlocks(vLines.size(), kRowBlockSize, iThreadNum, fnParse, fnTake);
        iFirstLineNumber += static_cast<long long>(vLines.size());
        iKept = strChunk.size() - iStart;
        std::memmove(pBuffer.get(), pBuffer.get() + iStart, iKept);
    }
}

void OpenPeptideTable(std::ifstream& ifs, const std::string& strPath)
{
    if (!OpenInputFile(ifs, strPath)) {
        throw CError(CannotOpenText(strPath) + "\n",
                     "Error:\t" + CannotOpenText(strPath) + ". The path of Peptides.txt is needed here.\n",
                     EExitStatus::InputError);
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

void ReadGroupUniquePeptides(const CExperimentalDesign& design, const CBasicParameters& basicParameters, std::istream& is,
                             const std::string& strPath, std::vector<CPeptide>& vPeptides, int iThreadNum,
                             CRunReporter& reporter)
{
    const CPeptideColumns columns = ReadPeptideHeader(is, strPath, &design, reporter);
    const auto fnParse = [&](const std::vector<std::string>& vFields, CRunReporter& messages,
                             std::vector<CPeptide>& vResults) {
        std::vector<std::string> vAccessions;
        if (!ReadRowAccessions(basicParameters, columns, vFields, vAccessions)) {
            return;
        }
        if (vFields[columns.m_iUnique] == "no") {
            return;
        }
        const std::string& strSequence = vFields[columns.m_iSequence];
        if (vAccessions.empty()) {
            messages.Report(NoAccessionText(strSequence));
            return;
        }
        CPeptide& peptide = vResults.emplace_back();
        peptide.m_strSequence = strSequence;
        peptide.m_strProteinName = vAccessions.front();
        peptide.m_vProteinNames = std::move(vAccessions);
        peptide.m_iSpectralCount = CountListEntries(vFields[columns.m_iMsMsIds]);
    };
    const auto fnTake = [&](std::vector<CPeptide>& vResults) {
        for (CPeptide& peptide : vResults) {
            vPeptides.push_back(std::move(peptide));
        }
    };
    ForEachDataRowOnThreads<CPeptide>(is, strPath, columns.m_iFieldsNeeded, iThreadNum, fnParse, fnTake, reporter);
}

void ReadAllPeptides(const CBasicParameters& basicParameters, std::istream& is, const std::string& strPath,
                     std::vector<CPeptide>& vPeptides, CRunReporter& reporter)
{
    ForEachTablePeptide(
        basicParameters, is, strPath,
        [&](const std::string& strSequence, const std::vector<std::string>& vAccessions) {
            CPeptide& peptide = vPeptides.emplace_back();
            peptide.m_strSequence = strSequence;
            peptide.m_strProteinName = vAccessions.front();
            peptide.m_vProteinNames = vAccessions;
        },
        reporter);
}

void ReadIdentifiedSequences(const CBasicParameters& basicParameters, std::istream& is, const std::string& strPath,
                             CSequenceSet& sequences, int iThreadNum, CRunReporter& reporter)
{
    // The rows ReadAllPeptides keeps, read on several threads.
    const CPeptideColumns columns = ReadPeptideHeader(is, strPath, nullptr, reporter);
    const auto fnParse = [&](const std::vector<std::string>& vFields, CRunReporter& messages,
                             std::vector<std::string>& vResults) {
        std::vector<std::string> vAccessions;
        if (!ReadRowAccessions(basicParameters, columns, vFields, vAccessions)) {
            return;
        }
        if (vAccessions.empty()) {
            messages.Report(NoAccessionText(vFields[columns.m_iSequence]));
            return;
        }
        vResults.push_back(vFields[columns.m_iSequence]);
    };
    const auto fnTake = [&](std::vector<std::string>& vResults) {
        for (const std::string& strSequence : vResults) {
            sequences.Add(strSequence);
        }
    };
    ForEachDataRowOnThreads<std::string>(is, strPath, columns.m_iFieldsNeeded, iThreadNum, fnParse, fnTake, reporter);
    sequences.Seal();
}

void LoadGroupUniquePeptides(const CExperimentalDesign& design, const CBasicParameters& basicParameters,
                             const std::string& strPath, std::vector<CPeptide>& vPeptides, int iThreadNum,
                             CRunReporter& reporter)
{
    reporter.Report("Load group unique peptides from " + strPath + "\n");
    std::ifstream ifs;
    OpenPeptideTable(ifs, strPath);
    ReadGroupUniquePeptides(design, basicParameters, ifs, strPath, vPeptides, iThreadNum, reporter);
    reporter.Report("\tLoaded " + std::to_string(vPeptides.size()) + " group unique peptides.\n");
}

void LoadAllPeptides(const CBasicParameters& basicParameters, const std::string& strPath, std::vector<CPeptide>& vPeptides,
                     CRunReporter& reporter)
{
    std::ifstream ifs;
    OpenPeptideTable(ifs, strPath);
    ReadAllPeptides(basicParameters, ifs, strPath, vPeptides, reporter);
}

void LoadIdentifiedPeptides(const CBasicParameters& basicParameters, std::vector<CPeptide>& vPeptides, int iThreadNum,
                            CRunReporter& reporter)
{
    CExperimentalDesign design;
    ReadExperimentalDesign(design, basicParameters.m_strExperimentalDesignPath, reporter);
    LoadGroupUniquePeptides(design, basicParameters, PeptideTablePath(basicParameters.m_strIdentResultDirectoryPath),
                            vPeptides, iThreadNum, reporter);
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

void MarkIdentifiedDigestedPeptides(const CBasicParameters& basicParameters, std::vector<CPeptide>& vDigestedPeptides,
                                    int iThreadNum, CRunReporter& reporter)
{
    // Only the sequences of the table are needed: held as one text, not as peptide records, because the
    // digest is in memory at the same time.
    const std::string strPath = PeptideTablePath(basicParameters.m_strIdentResultDirectoryPath);
    std::ifstream ifs;
    OpenPeptideTable(ifs, strPath);
    CSequenceSet sequences;
    ReadIdentifiedSequences(basicParameters, ifs, strPath, sequences, iThreadNum, reporter);
    const auto fnMark = [&](CRowBlock& block) {
        for (size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
            vDigestedPeptides[i].m_bIdentified = sequences.Contains(vDigestedPeptides[i].m_strSequence);
        }
    };
    RunOrderedBlocks(vDigestedPeptides.size(), 8192, iThreadNum, fnMark, [](CRowBlock&) {});
}
