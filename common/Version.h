#pragma once
#include <string>

// "NAME VERSION", and "(git DESCRIPTION)" when the program was built from a git checkout: the
// first line of every program's --version.
std::string VersionText(const std::string& strProgram);
