#include "common/InstalledData.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The program itself: the path given (a test's made-up install, or argv[0] naming a folder), else
// the running executable with every link resolved, whatever name or folder it was started by. A bare
// name (argv[0] of a program found through PATH) says nothing of its folder.
fs::path ProgramPath(const std::string& strProgramPath)
{
    std::error_code ec;
    const bool bRunning = strProgramPath.find('/') == std::string::npos;
    const fs::path programPath =
        bRunning ? fs::read_symlink("/proc/self/exe", ec) : fs::weakly_canonical(fs::path(strProgramPath), ec);
    return ec ? fs::path() : programPath;
}

// True when the program lies in the build folder it was built in, where the data lie in the checkout.
bool InBuildFolder(const fs::path& programPath)
{
    std::error_code ec;
    return programPath.has_parent_path() && fs::equivalent(programPath.parent_path(), ORVAN_BUILD_DIR, ec);
}

} // namespace

std::vector<std::string> InstalledDataPaths(const std::string& strProgramPath, const std::string& strName,
                                            bool bWithEnvironment)
{
    std::vector<std::string> vPaths;
    const fs::path programPath = ProgramPath(strProgramPath);
    if (programPath.has_parent_path()) {
        vPaths.push_back(
            (programPath.parent_path().parent_path() / "share" / "ConstructOrvanSeparateTrainSet" / strName).string());
    }
    const char* pEnvironment = bWithEnvironment ? std::getenv("ORVAN_DATA") : nullptr;
    if (pEnvironment != nullptr && *pEnvironment != '\0') {
        vPaths.push_back((fs::path(pEnvironment) / strName).string());
    }
    if (InBuildFolder(programPath)) {
        vPaths.push_back((fs::path(ORVAN_SOURCE_DATA_DIR) / strName).string());
    }
    return vPaths;
}

std::vector<std::string> ShippedModelPaths(const std::string& strProgramPath, const std::string& strName)
{
    std::vector<std::string> vPaths = InstalledDataPaths(strProgramPath, strName);
    vPaths.push_back((fs::path(ORVAN_SOURCE_DATA_DIR) / strName).string());
    return vPaths;
}

std::vector<std::string> DefaultCleavageModelPaths()
{
    return ShippedModelPaths("", kDefaultCleavageModelName);
}

std::string FindDataFile(const std::string& strProgramPath, const std::string& strName)
{
    std::vector<std::string> vCandidates = {strName};
    for (const std::string& strPath : InstalledDataPaths(strProgramPath, strName, true)) {
        vCandidates.push_back(strPath);
    }
    std::error_code ec;
    for (const std::string& strCandidate : vCandidates) {
        if (fs::is_regular_file(strCandidate, ec)) {
            return strCandidate;
        }
    }
    return "";
}

std::string FindAAIndexFile(const std::string& strProgramPath)
{
    return FindDataFile(strProgramPath, kAAIndexFileName);
}

std::string DataSearchText(const std::string& strProgramPath, const std::string& strName)
{
    std::string strText = "the working directory";
    for (const std::string& strPath : InstalledDataPaths(strProgramPath, strName, true)) {
        strText += ", " + fs::path(strPath).parent_path().string();
    }
    const char* pEnvironment = std::getenv("ORVAN_DATA");
    if (pEnvironment == nullptr || *pEnvironment == '\0') {
        strText += " (ORVAN_DATA is not set)";
    }
    return strText;
}

std::string DataNotFoundText(const std::string& strName)
{
    return strName + " is in none of " + DataSearchText("", strName);
}
