#pragma once
#include <string>

// Joins a directory string, exactly as the user wrote it, and a file name written with a leading
// backslash ("\\Log.txt"): the backslash becomes "/" and nothing else is added or removed.
std::string JoinPath(const std::string& strDirectory, const std::string& strName);
