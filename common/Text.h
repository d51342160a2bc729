#pragma once
// Line reading and field splitting shared by every reader of the program.
#include <istream>
#include <string>
#include <vector>

// Reads one whole line of any length. The line feed is not kept, and a carriage return that stands
// right before it is dropped too, so files written on Windows read like Linux files. Returns false at
// the end of the stream when nothing was read. bHadLineFeed tells whether a line feed ended the line
// (false for a last line without one).
bool ReadTextLine(std::istream& is, std::string& strLine, bool& bHadLineFeed);
bool ReadTextLine(std::istream& is, std::string& strLine);

// Splits a line on one delimiter. A trailing delimiter yields a final empty field; a trailing line
// feed is not carried into the last field; an empty line gives no field at all.
void SplitString(const std::string& strLine, char cDelimiter, std::vector<std::string>& vFields);
std::vector<std::string> SplitString(const std::string& strLine, char cDelimiter);

#include <fstream>
// Opens a file for reading in binary mode (line ends are handled by ReadTextLine). A directory
// counts as a file that cannot be opened.
bool OpenInputFile(std::ifstream& ifs, const std::string& strPath);
