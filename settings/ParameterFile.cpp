#include "settings/ParameterFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/Text.h"
#include "settings/ParameterCheck.h"

namespace {

// The notes of a reading are console text only: the file is read before the run log exists, and a
// repeat of them later keeps to the console too.
void ReportReadNotes(const std::string& strNotes, CRunReporter& reporter)
{
    if (!strNotes.empty()) {
        reporter.Console(strNotes);
    }
}

// The settings of the stream; strNotes receives the console text of a line that stops the reading.
CParameterMap ParseParameters(std::istream& is, std::string& strNotes)
{
    SkipByteOrderMark(is);
    CParameterMap mapParameters;
    std::string strLine;
    while (ReadTextLine(is, strLine)) {
        if (strLine.empty()) {
            continue;
        }
        const size_t iOpen = strLine.find('"');
        const size_t iClose = iOpen == std::string::npos ? std::string::npos : strLine.find('"', iOpen + 1);
        if (iClose == std::string::npos) {
            strNotes += "Error:\tCannot read parameter from " + strLine + "\n";
            break;
        }
        // Blanks before the "=" belong to the key; a line without "=" is all key.
        const size_t iEquals = strLine.find('=');
        std::string strKey = strLine.substr(0, iEquals);
        mapParameters.emplace(std::move(strKey), strLine.substr(iOpen + 1, iClose - iOpen - 1));
    }
    return mapParameters;
}

CParameterMap ParseParameterFile(const std::string& strPath, std::string& strNotes, std::string& strText)
{
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        strNotes += "Error:\tCannot open parameter file: " + strPath + "\n";
        return {};
    }
    // The file is small: its text is kept, so that checks of its lines need not open it again.
    std::ostringstream oss;
    oss << ifs.rdbuf();
    strText = oss.str();
    std::istringstream iss(strText);
    return ParseParameters(iss, strNotes);
}

} // namespace

CParameterMap ReadParameterStream(std::istream& is, CRunReporter& reporter)
{
    std::string strNotes;
    CParameterMap mapParameters = ParseParameters(is, strNotes);
    ReportReadNotes(strNotes, reporter);
    return mapParameters;
}

CParameterMap ReadParameterFile(const std::string& strPath, CRunReporter& reporter)
{
    std::string strNotes;
    std::string strText;
    CParameterMap mapParameters = ParseParameterFile(strPath, strNotes, strText);
    ReportReadNotes(strNotes, reporter);
    return mapParameters;
}

void CParameterFile::Read(const std::string& strPath)
{
    m_strReadNotes.clear();
    m_strText.clear();
    m_mapParameters = ParseParameterFile(strPath, m_strReadNotes, m_strText);
}

void CParameterFile::ReadStream(std::istream& is)
{
    m_strReadNotes.clear();
    std::ostringstream oss;
    oss << is.rdbuf();
    m_strText = oss.str();
    std::istringstream iss(m_strText);
    m_mapParameters = ParseParameters(iss, m_strReadNotes);
}

bool StringToBool(const std::string& strValue, bool& bValue)
{
    std::string strLower = strValue;
    for (char& c : strLower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (strLower == "true") {
        bValue = true;
        return true;
    }
    if (strLower == "false") {
        bValue = false;
        return true;
    }
    return false;
}

int StringToInt(const std::string& strValue)
{
    errno = 0;
    const long long iValue = std::strtoll(strValue.c_str(), nullptr, 10);
    if (iValue > INT_MAX) {
        return INT_MAX;
    }
    if (iValue < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(iValue);
}

bool FindParameter(const CParameterMap& mapParameters, const std::string& strKey, std::string& strValue)
{
    const auto it = mapParameters.find(strKey);
    if (it == mapParameters.end()) {
        return false;
    }
    strValue = it->second;
    return true;
}
