#include "detectability/DefaultDetectabilityModel.h"

#include <filesystem>

#include "common/InstalledData.h"

std::vector<std::string> DefaultDetectabilityModelPaths(const std::string& strProgramPath)
{
    std::vector<std::string> vPaths = InstalledDataPaths(strProgramPath, kDefaultDetectabilityModelName);
    vPaths.push_back((std::filesystem::path(ORVAN_SOURCE_DATA_DIR) / kDefaultDetectabilityModelName).string());
    return vPaths;
}

std::string FindDefaultDetectabilityModel(const std::string& strProgramPath)
{
    std::error_code ec;
    for (const std::string& strPath : DefaultDetectabilityModelPaths(strProgramPath)) {
        if (std::filesystem::is_regular_file(strPath, ec)) {
            return strPath;
        }
    }
    return "";
}
