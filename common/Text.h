#pragma once
// Line reading and field splitting shared by every reader of the program.
#include <istream>
#include <string>
#include <vector>

// Reads one whole line of any length. The line feed is not kept, and a carriage return that stands
// right before it is dropped too, so files written on Windows read like Linux files. Returns false at
// the end of the stream when nothing was read. bHadLineFeed tells whether a line feed ended the line
// (false for a last line without one).
// A line longer than kMaxLineLength bytes (a file without line feeds, /dev/zero behind a pipe) is
// not read on until memory runs out: it throws a CError (status 1) that names the file and the line
// (a stream opened by OpenInputFile is known by its path, standard input as such).
bool ReadTextLine(std::istream& is, std::string& strLine, bool& bHadLineFeed);
bool ReadTextLine(std::istream& is, std::string& strLine);
inline constexpr std::size_t kMaxLineLength = std::size_t(256) << 20;
// The same with another limit.
bool ReadTextLine(std::istream& is, std::string& strLine, bool& bHadLineFeed, std::size_t iMaxLength);
// Names a stream for the error of a line that is too long ("standard input", a path).
void NameInputStream(std::istream& is, const std::string& strName);

// Splits a line on one delimiter. A trailing delimiter yields a final empty field; a trailing line
// feed is not carried into the last field; an empty line gives no field at all.
void SplitString(const std::string& strLine, char cDelimiter, std::vector<std::string>& vFields);
std::vector<std::string> SplitString(const std::string& strLine, char cDelimiter);

#include <fstream>
// Opens a file for reading in binary mode (line ends are handled by ReadTextLine). Only a regular
// file opens: a directory, a device, a FIFO or a socket counts as a file that cannot be opened (a
// FIFO would block the reader, a device never end).
bool OpenInputFile(std::ifstream& ifs, const std::string& strPath);
// Why OpenInputFile refuses strPath when it is there but not a regular file, as ": it is a FIFO,
// not a regular file"; "" otherwise (a file that does not exist, or a regular one).
std::string InputFileProblem(const std::string& strPath);

// Appends a CSV field (RFC 4180): as it is, or in double quotes with its quotes doubled when it holds
// a comma, a quote or a line end.
void AppendCsvField(std::string& strOut, const std::string& strField);
