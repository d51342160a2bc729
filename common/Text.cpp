/*
 * Reads text input line by line and cuts lines into fields. Files are opened in binary mode, so
 * carriage returns reach ReadTextLine, which removes them. SplitString clears its output first, so
 * a caller can reuse one vector.
 */
#include "common/Text.h"

bool ReadTextLine(std::istream& is, std::string& strLine, bool& bHadLineFeed)
{
    strLine.clear();
    bHadLineFeed = false;
    if (!std::getline(is, strLine)) {
        return false;
    }
    // getline sets eof when the data ends before a line feed, so a last line "a\r" without one
    // keeps its carriage return.
    bHadLineFeed = !is.eof();
    if (bHadLineFeed && !strLine.empty() && strLine.back() == '\r') {
        strLine.pop_back();
    }
    return true;
}

bool ReadTextLine(std::istream& is, std::string& strLine)
{
    bool bHadLineFeed = false;
    return ReadTextLine(is, strLine, bHadLineFeed);
}

void SplitString(const std::string& strLine, char cDelimiter, std::vector<std::string>& vFields)
{
    vFields.clear();
    if (strLine.empty()) {
        return;
    }
    const size_t iLength = strLine.size();
    size_t iStart = 0;
    for (;;) {
        const size_t iPos = strLine.find(cDelimiter, iStart);
        if (iPos == std::string::npos) {
            break;
        }
        vFields.emplace_back(strLine, iStart, iPos - iStart);
        iStart = iPos + 1;
        if (iPos == iLength - 1) {
            break;
        }
    }
    // The rest of the line; a last character that is the delimiter or a line feed is left out.
    size_t iEnd = iLength;
    const char cLast = strLine[iLength - 1];
    if (cLast == cDelimiter || cLast == '\n') {
        iEnd = iLength - 1;
    }
    // For "a,b," the loop leaves iStart at 4 and iEnd is 3: the final field is empty, and iEnd -
    // iStart would wrap. For "a,b" the rest is "b".
    if (iStart <= iEnd) {
        vFields.emplace_back(strLine, iStart, iEnd - iStart);
    } else {
        vFields.emplace_back();
    }
}

std::vector<std::string> SplitString(const std::string& strLine, char cDelimiter)
{
    std::vector<std::string> vFields;
    SplitString(strLine, cDelimiter, vFields);
    return vFields;
}

#include <filesystem>

bool OpenInputFile(std::ifstream& ifs, const std::string& strPath)
{
    std::error_code ec;
    // The error_code form does not throw; a missing path gives false here and then fails in open.
    if (std::filesystem::is_directory(strPath, ec)) {
        return false;
    }
    ifs.open(strPath, std::ios::binary);
    return ifs.is_open();
}
