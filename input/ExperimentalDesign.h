#pragma once
// The header line of a result table and the experimental design table, which names the
// experiments of the run and so the intensity columns the peptide table must hold.
#include <istream>
#include <map>
#include <string>

using CColumnMap = std::map<std::string, int>;

class CExperimentalDesign {
public:
    std::map<std::string, std::string> m_mapIntensityColumns; // experiment -> "Intensity " + experiment
    int m_iExperimentNum = 0;
};

// Fills the column map from a header line as read, line feed included; the first of two equal
// names wins. A header without a line feed ends the run (status 1).
void ReadHeaderColumns(const std::string& strHeaderLine, CColumnMap& mapColumns);

void ReadExperimentalDesign(CExperimentalDesign& design, const std::string& strPath);
void ReadExperimentalDesignStream(CExperimentalDesign& design, std::istream& is, const std::string& strPath);

// The warning of a non-blank data row that lacks a column the reader needs; the row is skipped.
void WarnShortRow(long long iLineNumber, const std::string& strPath, size_t iFieldNum);
