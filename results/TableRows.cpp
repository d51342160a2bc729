/*
 * Holds the row loop, the number conversion and the error form that table readers and writers
 * share. ReadTableRows checks header and width and passes the fields to a callback, which converts
 * them with ParseTableNumber; failures of either end in ThrowRowError and stop the read.
 */
#include "results/TableRows.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "common/Error.h"
#include "common/Text.h"

void AppendShortest(std::string& strOut, double d)
{
    // The shortest form of a double takes at most 24 characters, as in -1.7976931348623157e+308,
    // so the conversion cannot run out of room.
    char aBuffer[64];
    const auto result = std::to_chars(aBuffer, aBuffer + sizeof(aBuffer), d);
    strOut.append(aBuffer, result.ptr);
}

void ThrowRowError(const std::string& strPath, long long iLine, const std::string& strReason)
{
    throw CError::ToolInput(strPath + " line " + std::to_string(iLine) + ": " + strReason);
}

double ParseTableNumber(const std::string& strField, const std::string& strPath, long long iLine, const std::string& strWhat,
                        bool bFinite)
{
    double d = 0.0;
    const auto result = std::from_chars(strField.data(), strField.data() + strField.size(), d);
    // The end pointer has to reach the end of the field, which refuses "12abc". from_chars also
    // takes no leading space or plus sign, and 1e999 fails as out of range.
    if (strField.empty() || result.ec != std::errc() || result.ptr != strField.data() + strField.size() ||
        (bFinite && !std::isfinite(d))) {
        ThrowRowError(strPath, iLine,
                      (strWhat.empty() ? "" : "the " + strWhat + " ") + "\"" + strField + "\" is not a number");
    }
    return d;
}

void ReadTableRows(std::istream& is, const std::string& strPath, const char* pHeader, std::size_t iFields,
                   const std::function<void(std::vector<std::string>& vFields, long long iLine)>& fnRow)
{
    std::string strLine;
    // An empty stream fails here too and is reported as a wrong header.
    if (!ReadTextLine(is, strLine) || strLine != pHeader) {
        ThrowRowError(strPath, 1, std::string("the header is not \"") + pHeader + "\"");
    }
    std::vector<std::string> vFields;
    long long iLine = 1;
    while (ReadTextLine(is, strLine)) {
        // Counted before blank lines are skipped, so that messages give the line as an editor
        // shows it.
        ++iLine;
        if (strLine.empty()) {
            continue;
        }
        SplitString(strLine, '\t', vFields);
        if (vFields.size() != iFields) {
            ThrowRowError(strPath, iLine,
                          "it has " + std::to_string(vFields.size()) + " fields, not " + std::to_string(iFields));
        }
        fnRow(vFields, iLine);
    }
}
