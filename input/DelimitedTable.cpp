/*
 * Turns a stream of text lines into rows of fields, joining lines for as long as a quoted field
 * stays open. ReadHeader has to run first: it sets the separator and the field count that ReadRow
 * then holds each row to. ReadRow takes its record from ReadRecord, which skips empty lines, notes
 * the line the record starts on and calls SplitDelimitedLine again after each joined line. The
 * messages carry that starting line through Where.
 */
#include "input/DelimitedTable.h"

#include <algorithm>

#include "common/Error.h"
#include "common/Text.h"

namespace {

// Sets field iField (growing the vector only when it is too short, so that the fields' buffers are
// reused from row to row).
void PutField(std::vector<std::string>& vFields, size_t iField, std::string_view str)
{
    // Callers fill the fields in order from 0, so an index that is not in the vector is the one
    // just past its end, where emplace_back puts it.
    if (iField < vFields.size()) {
        vFields[iField].assign(str.data(), str.size());
    } else {
        vFields.emplace_back(str);
    }
}

std::string FieldCountText(size_t iFields)
{
    return std::to_string(iFields) + (iFields == 1 ? " field" : " fields");
}

} // namespace

bool SplitDelimitedLine(std::string_view strLine, char cSeparator, std::vector<std::string>& vFields)
{
    size_t iField = 0;
    if (strLine.find('"') == std::string_view::npos) {
        size_t iStart = 0;
        for (;;) {
            const size_t iEnd = strLine.find(cSeparator, iStart);
            if (iEnd == std::string_view::npos) {
                // The rest of the line is a field even when it is empty: "a,b," gives three
                // fields, the last one empty.
                PutField(vFields, iField++, strLine.substr(iStart));
                break;
            }
            PutField(vFields, iField++, strLine.substr(iStart, iEnd - iStart));
            iStart = iEnd + 1;
        }
        // The vector may still hold a longer row from the call before; its surplus fields are cut
        // off here.
        vFields.resize(iField);
        return true;
    }
    std::string strField;
    size_t i = 0;
    for (;;) {
        strField.clear();
        // A quote opens a quoted field only as the first character of the field; one further in is
        // kept as plain text. With a comma as separator, "a,""b""",c gives the fields a,"b" and c.
        if (i < strLine.size() && strLine[i] == '"') {
            // A quoted field: up to the quote that is not doubled; what follows it up to the next
            // separator is kept as written.
            ++i;
            bool bClosed = false;
            while (i < strLine.size()) {
                if (strLine[i] == '"') {
                    if (i + 1 < strLine.size() && strLine[i + 1] == '"') {
                        strField += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    bClosed = true;
                    break;
                }
                strField += strLine[i++];
            }
            if (!bClosed) {
                // Only the finished fields are left; the caller has to split the whole joined line
                // again from its start.
                vFields.resize(iField);
                return false;
            }
        }
        // With no separator left, find gives npos and the minimum turns it into the line's end,
        // which the test below takes as the last field.
        const size_t iEnd = std::min(strLine.find(cSeparator, i), strLine.size());
        strField.append(strLine.substr(i, iEnd - i));
        PutField(vFields, iField++, strField);
        if (iEnd == strLine.size()) {
            break;
        }
        i = iEnd + 1;
    }
    vFields.resize(iField);
    return true;
}

int FindUniqueColumn(const std::vector<std::string>& vHeader, std::string_view strName, const std::string& strWhere)
{
    // The index returned counts from 0, while the columns in the message count from 1.
    int iFound = -1;
    for (size_t i = 0; i < vHeader.size(); ++i) {
        if (vHeader[i] != strName) {
            continue;
        }
        if (iFound >= 0) {
            throw CError::ToolInput(strWhere + "the column \"" + std::string(strName) +
                                    "\" appears twice in the header (columns " + std::to_string(iFound + 1) + " and " +
                                    std::to_string(i + 1) + "): which copy holds the values is unknown; keep one");
        }
        iFound = static_cast<int>(i);
    }
    return iFound;
}

CDelimitedTable::CDelimitedTable(std::istream& is, std::string strPath, bool bRaggedTail)
    : m_is(is), m_strPath(std::move(strPath)), m_bRaggedTail(bRaggedTail)
{}

std::string CDelimitedTable::Where() const
{
    return m_strPath.empty() ? "line " + std::to_string(m_iRowLine) + ": "
                             : m_strPath + ":" + std::to_string(m_iRowLine) + ": ";
}

bool CDelimitedTable::ReadRecord(std::vector<std::string>& vFields, bool& bHadLineFeed)
{
    do {
        if (!ReadTextLine(m_is, m_strLine, bHadLineFeed)) {
            return false;
        }
        ++m_iLine;
        if (!m_strLine.empty() && m_strLine.back() == '\r') {
            m_strLine.pop_back();
        }
    } while (m_strLine.empty());
    m_iRowLine = m_iLine;
    if (m_iRowLine == 1 && m_strLine.starts_with("\xEF\xBB\xBF")) {
        m_strLine.erase(0, 3);
    }
    // A quoted field may hold line feeds: the record goes on over the next lines until its quote closes.
    while (!SplitDelimitedLine(m_strLine, m_cSeparator, vFields)) {
        std::string strNext;
        // A last line without a line feed has nothing after it that could close the quote.
        if (!bHadLineFeed || !ReadTextLine(m_is, strNext, bHadLineFeed)) {
            throw CError::ToolInput(Where() + "a quoted field is never closed: the file is cut short or damaged");
        }
        ++m_iLine;
        // Puts back the line feed that reading by lines took away, since it belongs to the quoted
        // field.
        m_strLine += '\n';
        m_strLine += strNext;
    }
    return true;
}

bool CDelimitedTable::ReadHeader(std::vector<std::string>& vHeader)
{
    // The separator is decided on the raw header line: a comma-separated header holds no tab.
    bool bHadLineFeed = false;
    do {
        if (!ReadTextLine(m_is, m_strLine, bHadLineFeed)) {
            return false;
        }
        ++m_iLine;
        if (!m_strLine.empty() && m_strLine.back() == '\r') {
            m_strLine.pop_back();
        }
        if (m_iLine == 1 && m_strLine.starts_with("\xEF\xBB\xBF")) {
            m_strLine.erase(0, 3);
        }
    } while (m_strLine.empty());
    m_iRowLine = m_iLine;
    // A header with neither tab nor comma, a single column, gets the tab.
    m_cSeparator = m_strLine.find('\t') == std::string::npos && m_strLine.find(',') != std::string::npos ? ',' : '\t';
    if (!SplitDelimitedLine(m_strLine, m_cSeparator, vHeader)) {
        throw CError::ToolInput(Where() + "a quoted column name is never closed");
    }
    // Empty cells a spreadsheet added after the last column name are no columns.
    while (vHeader.size() > 1 && vHeader.back().empty()) {
        vHeader.pop_back();
    }
    m_iHeaderFields = vHeader.size();
    return true;
}

bool CDelimitedTable::ReadRow(std::vector<std::string>& vFields)
{
    bool bHadLineFeed = false;
    if (!ReadRecord(vFields, bHadLineFeed)) {
        return false;
    }
    // Empty cells after the last column (a spreadsheet pads rows so) are no fields.
    while (vFields.size() > m_iHeaderFields && vFields.back().empty()) {
        vFields.pop_back();
    }
    // A ragged tail allows extra fields only; a row that is too short is an error in either mode.
    const bool bFewer = vFields.size() < m_iHeaderFields;
    if (bFewer || (vFields.size() > m_iHeaderFields && !m_bRaggedTail)) {
        const std::string strCounts =
            "the row has " + FieldCountText(vFields.size()) + " where the header has " + std::to_string(m_iHeaderFields);
        // A missing line feed matters only when the count is wrong too; a complete last row
        // without one is accepted.
        if (!bHadLineFeed) {
            throw CError::ToolInput(Where() + strCounts + " and no line feed ends it: the file is cut short");
        }
        throw CError::ToolInput(Where() + strCounts + (m_cSeparator == ',' ? " (the table is comma-separated)" : "") +
                                ": the row is damaged or a field holds an unquoted separator");
    }
    return true;
}
