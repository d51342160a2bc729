/*
 * Plain concatenation: "out" with "\\Log.txt" gives "out/Log.txt", but with "Log.txt" it gives
 * "outLog.txt".
 */
#include "common/Path.h"

std::string JoinPath(const std::string& strDirectory, const std::string& strName)
{
    std::string strPath = strDirectory;
    if (!strName.empty() && strName[0] == '\\') {
        strPath += '/';
        strPath.append(strName, 1, std::string::npos);
    } else {
        strPath += strName;
    }
    return strPath;
}
