#pragma once
// A tab- or comma-separated table as the programs and users write it: the engines' own bytes, or the
// same table re-saved by a spreadsheet (a byte-order mark, commas instead of tabs, cells in double
// quotes with doubled quotes inside, a separator or a line feed inside quotes). Rows are read one at a
// time from a stream, so that a large table costs one row of memory; a row without any quote is split
// on its separators directly, which keeps the main path as fast as a plain split.
//
// Every fault is reported with the file and the line: a row with more or fewer fields than the
// header, a quote that is never closed, and a last row without a line feed whose fields do not add up
// (a file cut while it was copied). Empty cells after the last column, which spreadsheets add to the
// header or to the rows, are not counted.
#include <istream>
#include <string>
#include <string_view>
#include <vector>

class CDelimitedTable {
public:
    // strPath names the table in messages. bRaggedTail: rows may hold more fields than the header (a
    // last column that continues over the remaining fields, as Percolator's protein list does).
    CDelimitedTable(std::istream& is, std::string strPath, bool bRaggedTail = false);

    // Reads the first non-empty line as the header: a UTF-8 byte-order mark is dropped and the
    // separator is a tab, or a comma when the header holds commas and no tab. False at the end of
    // the input (an empty file).
    bool ReadHeader(std::vector<std::string>& vHeader);
    // The next non-empty row's fields; false at the end of the input. Throws a tool-input CError for
    // a row whose field count differs from the header's, or a cut last row.
    bool ReadRow(std::vector<std::string>& vFields);

    char Separator() const { return m_cSeparator; }
    // The line the last header or row started on (1-based).
    long long Line() const { return m_iRowLine; }
    const std::string& Path() const { return m_strPath; }
    // "file:line: " for messages about the last row read ("line N: " when the path is empty: the
    // caller names the file).
    std::string Where() const;

private:
    bool ReadRecord(std::vector<std::string>& vFields, bool& bHadLineFeed);

    std::istream& m_is;
    std::string m_strPath;
    bool m_bRaggedTail;
    char m_cSeparator = '\t';
    size_t m_iHeaderFields = 0;
    long long m_iLine = 0;
    long long m_iRowLine = 0;
    std::string m_strLine;
};

// Splits one line on cSeparator with double-quote handling (a quoted field may hold the separator
// and doubled quotes). Returns false when a quote is left open at the end of the line: the caller
// joins the next line (a line feed inside the field) and splits again.
bool SplitDelimitedLine(std::string_view strLine, char cSeparator, std::vector<std::string>& vFields);

// The column named strName in vHeader, or -1 when it is missing. Throws a tool-input CError naming
// the column and both places when it appears more than once (which copy the writer meant is unknown).
int FindUniqueColumn(const std::vector<std::string>& vHeader, std::string_view strName, const std::string& strWhere);
