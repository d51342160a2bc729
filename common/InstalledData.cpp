/*
 * Turns a file name into an ordered list of candidate paths and returns the first that is a
 * regular file. File system errors go into error codes, so a failed lookup moves on to the next
 * candidate instead of throwing.
 */
#include "common/InstalledData.h"

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Where the program lives: the path it was started by when given (a link keeps the folder the
// user installed it in), else the running executable itself.
fs::path ProgramPath(const std::string& strProgramPath)
{
    std::error_code ec;
    const fs::path programPath =
        strProgramPath.empty() ? fs::read_symlink("/proc/self/exe", ec) : fs::weakly_canonical(fs::path(strProgramPath), ec);
    // An empty path has no parent, so after a failure InstalledDataPaths leaves out the program's
    // own folder.
    return ec ? fs::path() : programPath;
}

} // namespace

std::vector<std::string> InstalledDataPaths(const std::string& strProgramPath, const std::string& strName)
{
    std::vector<std::string> vPaths;
    const fs::path programPath = ProgramPath(strProgramPath);
    if (programPath.has_parent_path()) {
        // The first parent_path drops the program's name, the second its folder: /opt/x/bin/tool
        // leads to /opt/x/share.
        vPaths.push_back(
            (programPath.parent_path().parent_path() / "share" / "ConstructOrvanSeparateTrainSet" / strName).string());
    }
    // Added unconditionally, so the list is never empty.
    vPaths.push_back((fs::path(ORVAN_DATA_DIR) / strName).string());
    return vPaths;
}

std::string FindDataFile(const std::string& strProgramPath, const std::string& strName)
{
    std::vector<std::string> vCandidates = {strName};
    for (const std::string& strPath : InstalledDataPaths(strProgramPath, strName)) {
        vCandidates.push_back(strPath);
    }
    std::error_code ec;
    for (const std::string& strCandidate : vCandidates) {
        // On an error this overload returns false, which skips the candidate.
        if (fs::is_regular_file(strCandidate, ec)) {
            return strCandidate;
        }
    }
    return "";
}

std::string FindAAIndexFile(const std::string& strProgramPath)
{
    return FindDataFile(strProgramPath, "aaindex.ini");
}
