#include "results/QcInputs.h"

#include <cstdlib>

#include "common/Text.h"
#include "input/DelimitedTable.h"
#include "results/OutputCatalogue.h"
#include "results/ResultFiles.h"

namespace {

// A table the report cannot read: what() is the reason alone, which the view's warning follows with.
CError UnreadableTable(const std::string& strReason)
{
    return CError::ToolInput(strReason);
}

// Checks that the header starts with the expected columns.
void CheckHeader(const std::vector<std::string>& vFields, const std::vector<std::string>& vExpected)
{
    for (size_t i = 0; i < vExpected.size(); ++i) {
        if (i >= vFields.size() || vFields[i] != vExpected[i]) {
            throw UnreadableTable("the header does not start with the column " + vExpected[i] + " in place " +
                                  std::to_string(i + 1));
        }
    }
}

bool ParseFlag(const std::string& strText, bool& b)
{
    if (strText != "0" && strText != "1") {
        return false;
    }
    b = strText == "1";
    return true;
}

// A row the reader refuses, named by its line.
CError UnreadableLine(long long iLine, const std::string& strWhat)
{
    return UnreadableTable("line " + std::to_string(iLine) + ": " + strWhat);
}

// Reads a table after its header: each non-empty row (quoted fields and a cut last row handled by
// the shared table reader) handed to fnRow with its line number; fnRow throws for a row it refuses.
template <typename FnRow> void ReadTableRows(std::istream& is, const char* pHeader, size_t iColumns, FnRow fnRow)
{
    CDelimitedTable table(is, "");
    std::vector<std::string> vFields;
    if (!table.ReadHeader(vFields)) {
        throw UnreadableTable("the file is empty");
    }
    CheckHeader(vFields, LeadingHeaderColumns(pHeader, iColumns));
    while (table.ReadRow(vFields)) {
        fnRow(table.Line(), vFields);
    }
}

} // namespace

bool ParseNumber(const std::string& strText, double& d)
{
    if (strText.empty()) {
        return false;
    }
    // strtod reads "nan" and "inf" as the program writes them; from_chars would too, but not "+".
    char* pEnd = nullptr;
    d = std::strtod(strText.c_str(), &pEnd);
    return pEnd == strText.c_str() + strText.size();
}

long long CountTableRows(std::istream& is)
{
    std::string strLine;
    if (!ReadTextLine(is, strLine)) {
        return 0;
    }
    long long iRows = 0;
    while (ReadTextLine(is, strLine)) {
        iRows += !strLine.empty();
    }
    return iRows;
}

long long CountFastaEntries(std::istream& is)
{
    std::string strLine;
    long long iEntries = 0;
    while (ReadTextLine(is, strLine)) {
        iEntries += !strLine.empty() && strLine[0] == '>';
    }
    return iEntries;
}

std::vector<CProteinRow> ReadProteinTable(std::istream& is)
{
    std::vector<CProteinRow> vRows;
    ReadTableRows(is, kProteinTableHeader, 5, [&](long long iLine, const std::vector<std::string>& vFields) {
        CProteinRow row;
        if (vFields.size() < 5 || !ParseNumber(vFields[3], row.m_dSpectralCount) ||
            !ParseNumber(vFields[4], row.m_dCoverage)) {
            throw UnreadableLine(iLine, "expected a protein, two peptide counts, a spectral count and a coverage");
        }
        row.m_strName = vFields[0];
        vRows.push_back(std::move(row));
    });
    return vRows;
}

std::vector<CScoredLabel> ReadCrossValidation(std::istream& is)
{
    std::vector<CScoredLabel> vExamples;
    ReadTableRows(is, kCrossValidationHeader, 3, [&](long long iLine, const std::vector<std::string>& vFields) {
        CScoredLabel example{};
        if (vFields.size() < 3 || !ParseFlag(vFields[0], example.m_bPositive) ||
            !ParseNumber(vFields[1], example.m_dScore)) {
            throw UnreadableLine(iLine, "expected a label 0 or 1, a score and a fold");
        }
        vExamples.push_back(example);
    });
    return vExamples;
}

std::vector<CDetectabilityScore> ReadDetectabilityScores(std::istream& is)
{
    std::vector<CDetectabilityScore> vRows;
    ReadTableRows(is, kScoreTableHeader, 5, [&](long long iLine, const std::vector<std::string>& vFields) {
        CDetectabilityScore row;
        if (vFields.size() < 5 || !ParseFlag(vFields[2], row.m_bIdentified) ||
            !ParseFlag(vFields[3], row.m_bInTrainingSet) || !ParseNumber(vFields[4], row.m_dScore)) {
            throw UnreadableLine(iLine, "expected a protein, a peptide, two flags 0 or 1 and a score");
        }
        row.m_strProtein = vFields[0];
        row.m_strPeptide = vFields[1];
        vRows.push_back(std::move(row));
    });
    return vRows;
}

std::vector<double> ReadTestSetCleavageProbabilities(std::istream& is)
{
    std::vector<double> vProbabilities;
    // A row: 588 values each followed by a tab, the label, a tab. Only the end of the row is looked at.
    std::string strLine;
    for (long long iLine = 1; ReadTextLine(is, strLine); ++iLine) {
        if (strLine.empty()) {
            continue;
        }
        size_t iEnd = strLine.size();
        if (strLine.back() == '\t') {
            --iEnd;
        }
        const size_t iLabelTab = iEnd == 0 ? std::string::npos : strLine.rfind('\t', iEnd - 1);
        const size_t iValueTab =
            iLabelTab == std::string::npos || iLabelTab == 0 ? std::string::npos : strLine.rfind('\t', iLabelTab - 1);
        const size_t iValueStart = iValueTab == std::string::npos ? 0 : iValueTab + 1;
        double d = 0.0;
        if (iLabelTab == std::string::npos || !ParseNumber(strLine.substr(iValueStart, iLabelTab - iValueStart), d)) {
            throw UnreadableLine(iLine, "expected a cleavage probability before the label");
        }
        vProbabilities.push_back(d);
    }
    return vProbabilities;
}
