/*
 * Reads text tables line by line, splits lines into fields, opens input files and writes CSV
 * fields. OpenInputFile gives the stream its path through NameInputStream, and ReadTextLine counts
 * lines in that same stream, so the error for an overlong line can tell both. Name and count live
 * in the stream's own pword and iword storage, so no table of streams is kept here. SplitString
 * takes a line as ReadTextLine leaves it, or one that still ends in a line feed.
 */
#include "common/Text.h"

#include <sys/stat.h>

#include <iostream>

#include "common/Error.h"

namespace {

// Per stream: its name (for the error of a line too long) and the lines read from it so far.
int NameSlot()
{
    // The index is drawn once for the process; a new one at each call would lose the stored name.
    static const int iSlot = std::ios_base::xalloc();
    return iSlot;
}

int LineSlot()
{
    static const int iSlot = std::ios_base::xalloc();
    return iSlot;
}

// Owns the string behind the name slot. copyfmt copies only the pointer, so without a copy of its
// own two streams would delete the same string. The erase event comes when a stream is destroyed
// and also before copyfmt overwrites its slots, so the old name is freed in both cases.
void OnStreamEvent(std::ios_base::event eEvent, std::ios_base& stream, int iSlot)
{
    auto*& pName = reinterpret_cast<std::string*&>(stream.pword(iSlot));
    if (eEvent == std::ios_base::erase_event) {
        delete pName;
        pName = nullptr;
    } else if (eEvent == std::ios_base::copyfmt_event && pName != nullptr) {
        pName = new std::string(*pName); // a stream that copied the format gets a name of its own
    }
}

std::string StreamName(std::istream& is)
{
    if (&is == &std::cin) {
        return "standard input";
    }
    const auto* pName = static_cast<const std::string*>(is.pword(NameSlot()));
    return pName != nullptr ? *pName : "the input";
}

[[noreturn]] void ThrowLineTooLong(std::istream& is, std::size_t iMaxLength)
{
    // The overlong line has not been counted yet, hence the one added.
    const long long iLine = is.iword(LineSlot()) + 1;
    // Whole mebibytes print as such: 268435456 gives "256 MiB", 1000 gives "1000 bytes".
    const std::string strLimit =
        iMaxLength % (1 << 20) == 0 ? std::to_string(iMaxLength >> 20) + " MiB" : std::to_string(iMaxLength) + " bytes";
    throw CError::ToolInput(StreamName(is) + " line " + std::to_string(iLine) + " is longer than " + strLimit +
                            " without a line feed: it is not a line of a text table");
}

} // namespace

void NameInputStream(std::istream& is, const std::string& strName)
{
    auto*& pName = reinterpret_cast<std::string*&>(is.pword(NameSlot()));
    if (pName == nullptr) {
        pName = new std::string(strName);
        // Registered only with the first name: a second registration would copy the name twice on
        // copyfmt and leak one copy.
        is.register_callback(OnStreamEvent, NameSlot());
    } else {
        *pName = strName;
    }
    is.iword(LineSlot()) = 0;
}

bool ReadTextLine(std::istream& is, std::string& strLine, bool& bHadLineFeed, std::size_t iMaxLength)
{
    strLine.clear();
    bHadLineFeed = false;
    // In chunks, so that the length is checked as the line grows.
    char acChunk[1 << 14];
    bool bRead = false;
    for (;;) {
        // Stores at most 16383 characters and sets failbit when the line goes on. A line of 20000
        // bytes takes two passes: 16383 bytes, then 3617 with a count of 3618.
        is.getline(acChunk, sizeof acChunk);
        const auto iCount = static_cast<std::size_t>(is.gcount());
        if (is.eof()) {
            // The end of the stream: a last line without a line feed, or nothing at all.
            strLine.append(acChunk, iCount);
            bRead = bRead || iCount > 0;
            if (bRead) {
                // Text was read, so the caller must not see a failure. eofbit stays set, which
                // makes the next call read nothing and return false.
                is.clear(is.rdstate() & ~std::ios_base::failbit);
            }
            break;
        }
        if (!is.fail()) {
            // A whole line: the count includes the line feed, which is not stored.
            strLine.append(acChunk, iCount - 1);
            bHadLineFeed = true;
            bRead = true;
            break;
        }
        if (is.bad()) {
            break;
        }
        // The chunk filled before the line ended.
        strLine.append(acChunk, iCount);
        bRead = true;
        // getline extracts nothing while failbit is set, so it must go before the next chunk.
        is.clear(is.rdstate() & ~std::ios_base::failbit);
        if (strLine.size() > iMaxLength) {
            ThrowLineTooLong(is, iMaxLength);
        }
    }
    if (!bRead) {
        return false;
    }
    // The last piece is appended after the check in the loop, so the total is tested once more. A
    // carriage return still counts here.
    if (strLine.size() > iMaxLength) {
        ThrowLineTooLong(is, iMaxLength);
    }
    ++is.iword(LineSlot());
    if (bHadLineFeed && !strLine.empty() && strLine.back() == '\r') {
        strLine.pop_back();
    }
    return true;
}

bool ReadTextLine(std::istream& is, std::string& strLine, bool& bHadLineFeed)
{
    return ReadTextLine(is, strLine, bHadLineFeed, kMaxLineLength);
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
        // The delimiter was the last character: iStart now equals the length, one past iEnd below,
        // which yields the final empty field.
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
    // With a comma, "a,b," gives "a", "b" and "" (iStart 4, iEnd 3), while "a,b\n" gives "a" and
    // "b" (iStart 2, iEnd 3).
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

std::string InputFileProblem(const std::string& strPath)
{
    struct stat info {};
    // stat follows symbolic links, so a link is judged by its target.
    if (::stat(strPath.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
        return "";
    }
    const char* pKind = S_ISDIR(info.st_mode)    ? "a directory"
                        : S_ISFIFO(info.st_mode) ? "a FIFO"
                        : S_ISCHR(info.st_mode)  ? "a character device"
                        : S_ISBLK(info.st_mode)  ? "a block device"
                        : S_ISSOCK(info.st_mode) ? "a socket"
                                                 : "not a regular file";
    return std::string(": it is ") + pKind + (S_ISREG(info.st_mode) ? "" : ", not a regular file");
}

bool OpenInputFile(std::ifstream& ifs, const std::string& strPath)
{
    struct stat info {};
    // Checked before the open, since opening a FIFO could already block.
    if (::stat(strPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    ifs.open(strPath, std::ios::binary);
    if (!ifs.is_open()) {
        return false;
    }
    NameInputStream(ifs, strPath);
    return true;
}

void AppendCsvField(std::string& strOut, const std::string& strField)
{
    // A field such as say "hi" becomes "say ""hi"""; an empty field adds nothing.
    if (strField.find_first_of(",\"\r\n") == std::string::npos) {
        strOut += strField;
        return;
    }
    strOut += '"';
    for (char c : strField) {
        if (c == '"') {
            strOut += '"';
        }
        strOut += c;
    }
    strOut += '"';
}
