#pragma once
// What the readers and writers of the project's own tab-separated tables share: numbers written in
// their shortest exact form, a fixed header checked first, rows of a fixed width, and errors that
// name the file and the line.
#include <cstddef>
#include <functional>
#include <istream>
#include <string>
#include <vector>

// The shortest text that reads back as the same double (std::to_chars without a precision).
void AppendShortest(std::string& strOut, double d);

// A tool-input CError "PATH line N: REASON".
[[noreturn]] void ThrowRowError(const std::string& strPath, long long iLine, const std::string& strReason);

// The whole field as a number, else ThrowRowError: "\"FIELD\" is not a number", with "the WHAT "
// before it when strWhat is given. bFinite refuses nan and inf too.
double ParseTableNumber(const std::string& strField, const std::string& strPath, long long iLine,
                        const std::string& strWhat = "", bool bFinite = false);

// Reads a table whose first line is pHeader: fnRow(vFields, iLine) for every non-empty row, each of
// exactly iFields tab-separated fields (ThrowRowError otherwise, as for another header).
void ReadTableRows(std::istream& is, const std::string& strPath, const char* pHeader, std::size_t iFields,
                   const std::function<void(std::vector<std::string>& vFields, long long iLine)>& fnRow);
