#pragma once
// A look over the parameter file for what the reader itself passes over in silence: keys that no
// setting uses (a typo leaves a setting at its default or missing), keys given twice (the first one
// wins), and the line where the reading stops. The findings are warnings for standard error; the
// settings the run uses do not change.
#include <istream>
#include <string>
#include <vector>

// Every key a run looks up.
const std::vector<std::string>& KnownParameterKeys();

// Drops a UTF-8 byte-order mark at the stream's start (Windows editors write one), so that the first
// key reads as typed.
void SkipByteOrderMark(std::istream& is);

// The known key nearest to an unknown one (by edits, ignoring case), or "" when none is close.
std::string NearestParameterKey(const std::string& strKey);

// Warnings ("Warning:\t" + file name + " line N: ...\n") for the parameter text of strPath.
std::vector<std::string> CheckParameterStream(std::istream& is, const std::string& strPath);

// The line (1-based) where the key is first given in the parameter text, or 0 when it is not.
int ParameterLine(std::istream& is, const std::string& strKey);
