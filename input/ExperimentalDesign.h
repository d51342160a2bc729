#pragma once
// The header line of a result table and the experimental design table, which names the
// experiments of the run and so the intensity columns the peptide table must hold.
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "common/RunReporter.h"
#include "common/Text.h"

using CColumnMap = std::map<std::string, int>;

class CExperimentalDesign {
public:
    std::map<std::string, std::string> m_mapIntensityColumns; // experiment -> "Intensity " + experiment
    int m_iExperimentNum = 0;
};

// Fills the column map from a header line as read, line feed included; the first of two equal
// names wins. A header without a line feed ends the run (status 1).
void ReadHeaderColumns(const std::string& strHeaderLine, CColumnMap& mapColumns);

void ReadExperimentalDesign(CExperimentalDesign& design, const std::string& strPath, CRunReporter& reporter);
void ReadExperimentalDesignStream(CExperimentalDesign& design, std::istream& is, const std::string& strPath,
                                  CRunReporter& reporter);

// The warning of a non-blank data row that lacks a column the reader needs; the row is skipped.
std::string ShortRowText(long long iLineNumber, const std::string& strPath, size_t iFieldNum);

// Calls handleRow(vFields) for each data row of a tab-separated table after its header line. Blank
// rows are skipped silently, rows with fewer than iFieldsNeeded fields with the short-row warning
// to the reporter.
template <typename TRowHandler>
void ForEachDataRow(std::istream& is, const std::string& strPath, size_t iFieldsNeeded, TRowHandler handleRow,
                    CRunReporter& reporter)
{
    std::string strLine;
    std::vector<std::string> vFields;
    long long iLineNumber = 1;
    while (ReadTextLine(is, strLine)) {
        ++iLineNumber;
        if (strLine.empty()) {
            continue;
        }
        SplitString(strLine, '\t', vFields);
        if (vFields.size() < iFieldsNeeded) {
            reporter.Report(ShortRowText(iLineNumber, strPath, vFields.size()));
            continue;
        }
        handleRow(vFields);
    }
}
