#pragma once
// The command line every program shares: --help and --version, value names in the help (N, FILE,
// DIR rather than the parser's types), options lower-case with hyphens (older spellings still
// read, with a note on standard error), and option errors said plainly, an unknown option with the
// closest valid one.
#include <CLI/CLI.hpp>

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// Value names for options whose type says nothing of what to give: {"--fasta", "FILE"}.
void NameOptionValues(CLI::App& app, const std::vector<std::pair<std::string, std::string>>& vNames);

// The older spellings of options and the names that replace them.
struct COldSpelling {
    const char* m_pOld;
    const char* m_pNew;
};
const std::vector<COldSpelling>& OldOptionSpellings();

// The arguments with every older spelling of an option that app knows under its new name replaced
// by the new one ("--MinLeft=2" too); a note for each goes to err, once per spelling.
std::vector<std::string> WithCurrentSpellings(const CLI::App& app, int argc, char** argv, std::ostream& err);

// The option of app closest to strName ("--fasat" -> "--fasta"); "" when none is near.
std::string ClosestOption(const CLI::App& app, const std::string& strName);

// The arguments that name no option of app ("--fasat", "-x"), in their order.
std::vector<std::string> UnknownOptions(const CLI::App& app, const std::vector<std::string>& vArgs);

// The parser's own message said plainly: "--folds: 1 required INT missing" -> "--folds needs a value".
std::string PlainOptionError(const std::string& strMessage);

// Parses a tool's command line (the program's name is argv[0]'s last part). False when the tool
// ends here, with iStatus: --help or --version printed to out (status 0); an option error printed
// to standard error as "Error:\t<what>" and a pointer to --help (status 2).
bool ParseToolCommandLine(CLI::App& app, int argc, char** argv, std::ostream& out, int& iStatus);
