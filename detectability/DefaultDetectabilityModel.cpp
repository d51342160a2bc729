/*
 * Finds the shipped models to score with when the user names none. Each search tries its candidate
 * paths in order and takes the first that is a regular file. A missing detectability model ends in
 * an exception, while a missing cleavage model leaves the caller's path as it was.
 */
#include "detectability/DefaultDetectabilityModel.h"

#include <filesystem>

#include "common/InstalledData.h"
#include "results/DetectabilityTableReader.h"

std::vector<std::string> DefaultDetectabilityModelPaths(const std::string& strProgramPath)
{
    return ShippedModelPaths(strProgramPath, kDefaultDetectabilityModelName);
}

std::string FindDefaultDetectabilityModel(const std::string& strProgramPath)
{
    std::error_code ec;
    for (const std::string& strPath : DefaultDetectabilityModelPaths(strProgramPath)) {
        // With ec given, a path that cannot be examined counts as not found instead of throwing.
        if (std::filesystem::is_regular_file(strPath, ec)) {
            return strPath;
        }
    }
    return "";
}

// The shipped model's cleavage-probability value was learnt from the shipped cleavage model, which
// serves too unless the user names one or has the run's own here.
std::vector<std::string> UseDefaultModels(const std::string& strProgramPath, bool bCleavageModelGiven,
                                          std::string& strModelPath, std::string& strCleavageModelPath)
{
    // Written before the check, so the caller's path is empty when the exception leaves.
    strModelPath = FindDefaultDetectabilityModel(strProgramPath);
    if (strModelPath.empty()) {
        throw CDetectabilityError(std::string("No --model given, and the shipped ") + kDefaultDetectabilityModelName +
                                  " is not installed; give the DetectabilityModel.json of TrainDetectabilityModel.");
    }
    std::vector<std::string> vNotes{"Note:\tNo --model given: scoring with the shipped detectability model " + strModelPath +
                                    " (trained on pooled runs of other labs; a model of your own runs ranks better "
                                    "when you have them).\n"};
    std::error_code ec;
    // A cleavage model the user named is kept without testing that its file exists.
    if (bCleavageModelGiven || std::filesystem::is_regular_file(strCleavageModelPath, ec)) {
        return vNotes;
    }
    // When no candidate exists, no note is added.
    for (const std::string& strPath : DefaultCleavageModelPaths()) {
        if (std::filesystem::is_regular_file(strPath, ec)) {
            strCleavageModelPath = strPath;
            vNotes.push_back("Note:\tNo CleavageModel.mat here: using the shipped cleavage model " + strPath +
                             ", the one the shipped detectability model was trained with.\n");
            break;
        }
    }
    return vNotes;
}
