#pragma once
// The parameter file: one setting per line, key, "=", value in double quotes.
#include <istream>
#include <map>
#include <string>

#include "common/RunReporter.h"

using CParameterMap = std::map<std::string, std::string>;

// Reads the file into a key-to-value map; the first occurrence of a key wins. A file that cannot be
// opened gives an empty map (after a console line to the reporter); a non-empty line without a quoted
// value stops the reading, with a console line. Never ends the process.
CParameterMap ReadParameterFile(const std::string& strPath, CRunReporter& reporter);
CParameterMap ReadParameterStream(std::istream& is, CRunReporter& reporter);

// The parameter file of a run, read from disk once at start-up and kept; ParseRunSettings parses its
// values into the run's typed settings.
class CParameterFile {
public:
    void Read(const std::string& strPath);
    void ReadStream(std::istream& is);
    // The settings as key and value text.
    const CParameterMap& Values() const { return m_mapParameters; }
    // What reading the file had to say, for the console: "" when it read cleanly.
    const std::string& ReadNotes() const { return m_strReadNotes; }
    // The file's text as read (empty when it could not be read), for checks that need its lines.
    const std::string& Text() const { return m_strText; }

private:
    CParameterMap m_mapParameters;
    std::string m_strReadNotes;
    std::string m_strText;
};

// "true" or "false" in any mix of case; anything else fails and leaves bValue unchanged.
bool StringToBool(const std::string& strValue, bool& bValue);

// A base-10 integer as strtol reads it: leading white space, a sign, digits up to the first other
// character; no digits gives 0; values beyond the 32-bit range clamp to its limits.
int StringToInt(const std::string& strValue);

// Looks a key up: true and the value when present (an empty value is present).
bool FindParameter(const CParameterMap& mapParameters, const std::string& strKey, std::string& strValue);
