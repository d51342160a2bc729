/*
 * Checks the text of a parameter file line by line and turns likely mistakes into warnings,
 * without changing any setting. CheckParameterStream compares each key with the known ones and
 * asks NearestParameterKey for a suggestion when there is no exact match; ParameterLine finds
 * where a key stands. Both read the stream forward from its current position, so it must be at the
 * start of the file for the line numbers to be right.
 */
#include "settings/ParameterCheck.h"

#include <algorithm>
#include <map>

#include "common/Number.h"
#include "common/Text.h"
#include "settings/RunSettings.h"

const std::vector<std::string>& KnownParameterKeys()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<std::string> vKeys = [] {
        std::vector<std::string> vNames;
        for (const CParameterKey& key : ParameterKeys()) {
            vNames.emplace_back(key.m_pName);
        }
        return vNames;
    }();
    return vKeys;
}

void SkipByteOrderMark(std::istream& is)
{
    static const char acMark[] = "\xEF\xBB\xBF";
    for (int i = 0; i < 3; ++i) {
        // peek gives 0 to 255 or end of file, while a plain char may be signed: without the cast
        // the first byte would compare as -17 instead of 239.
        if (is.peek() != static_cast<unsigned char>(acMark[i])) {
            // Only a whole mark is dropped; a partial one is put back as it was.
            for (int j = i - 1; j >= 0; --j) {
                // Last byte first, since each putback goes in front of the one before.
                is.putback(acMark[j]);
            }
            // Peeking past the end of a very short stream sets its end flag, which would make the
            // next read fail at once.
            is.clear();
            return;
        }
        is.get();
    }
}

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Edits (insertions, deletions, substitutions) between two keys, letter case ignored.
size_t EditDistance(const std::string& a, const std::string& b)
{
    // Two rows of the distance table are enough: vPrevious[j] is the distance from the first i - 1
    // characters of a to the first j of b, starting with j insertions from an empty a.
    std::vector<size_t> vPrevious(b.size() + 1);
    std::vector<size_t> vCurrent(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        vPrevious[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        vCurrent[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t iSubstitute = vPrevious[j - 1] + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1);
            vCurrent[j] = std::min({vPrevious[j] + 1, vCurrent[j - 1] + 1, iSubstitute});
        }
        std::swap(vPrevious, vCurrent);
    }
    // The swap leaves the last finished row in vPrevious; for an empty a this is still the
    // starting row, giving b.size().
    return vPrevious[b.size()];
}

std::string FileName(const std::string& strPath)
{
    const size_t iSlash = strPath.find_last_of('/');
    return iSlash == std::string::npos ? strPath : strPath.substr(iSlash + 1);
}

} // namespace

// The allowed distance grows with the known key: 15 letters allow 15 / 5 = 3 edits, and anything
// shorter allows 2. A key that differs only in case has distance 0 and is still suggested.
std::string NearestParameterKey(const std::string& strKey)
{
    std::string strBest;
    size_t iBest = 0;
    for (const std::string& strKnown : KnownParameterKeys()) {
        const size_t iDistance = EditDistance(strKey, strKnown);
        // Strictly less, so of equally close keys the earlier one in the list wins.
        if (strBest.empty() || iDistance < iBest) {
            strBest = strKnown;
            iBest = iDistance;
        }
    }
    // Close means a few slips of the keyboard, not another word.
    return iBest <= std::max<size_t>(2, strBest.size() / 5) ? strBest : std::string();
}

std::vector<std::string> CheckParameterStream(std::istream& is, const std::string& strPath)
{
    const std::string strWhere = "Warning:\t" + FileName(strPath) + " line ";
    std::vector<std::string> vWarnings;
    std::map<std::string, int> mapFirstLine;
    SkipByteOrderMark(is);
    std::string strLine;
    int iLineNumber = 0;
    while (ReadTextLine(is, strLine)) {
        // Counted before empty lines are skipped, so the numbers match those of a text editor.
        ++iLineNumber;
        if (strLine.empty()) {
            continue;
        }
        const size_t iOpen = strLine.find('"');
        if (iOpen == std::string::npos || strLine.find('"', iOpen + 1) == std::string::npos) {
            vWarnings.push_back(strWhere + IntToString(iLineNumber) +
                                ": no value in double quotes, so the reading of the parameter file stops here; "
                                "keys on later lines are not read.\n");
            break;
        }
        // Without a "=" find gives npos and the whole line becomes the key. Spaces are kept, so a
        // blank before the "=" makes the key unknown.
        const std::string strKey = strLine.substr(0, strLine.find('='));
        // The map keeps the first line of a key, so a third occurrence also points back to the
        // first.
        const auto [it, bNew] = mapFirstLine.emplace(strKey, iLineNumber);
        if (!bNew) {
            vWarnings.push_back(strWhere + IntToString(iLineNumber) + ": " + strKey + " is given again; the value of line " +
                                IntToString(it->second) + " is used.\n");
            continue;
        }
        const auto& vKnown = KnownParameterKeys();
        if (std::find(vKnown.begin(), vKnown.end(), strKey) != vKnown.end()) {
            continue;
        }
        const std::string strNearest = NearestParameterKey(strKey);
        vWarnings.push_back(strWhere + IntToString(iLineNumber) + ": unknown key \"" + strKey + "\" is ignored" +
                            (strNearest.empty() ? "" : "; did you mean " + strNearest + "?") + "\n");
    }
    return vWarnings;
}

int ParameterLine(std::istream& is, const std::string& strKey)
{
    SkipByteOrderMark(is);
    std::string strLine;
    int iLineNumber = 0;
    while (ReadTextLine(is, strLine)) {
        ++iLineNumber;
        // Including the "=" keeps a key from matching a longer one that begins with it. Lines
        // count from 1, which leaves 0 free to mean not found.
        if (strLine.compare(0, strKey.size() + 1, strKey + "=") == 0) {
            return iLineNumber;
        }
    }
    return 0;
}
