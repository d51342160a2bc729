/*
 * Turns the parameter map of a run into CBasicParameters and hands values already held by
 * CRunSettings to the caller. ParseBasicParameters fetches required entries through two small
 * helpers that throw when a key is missing, so the first problem ends the parse.
 * SetBasicParameters copies the whole set of values, while ReadResultPath takes the result path
 * alone.
 */
#include "settings/BasicParameters.h"

#include "common/Error.h"
#include "common/Path.h"
#include "settings/RunSettings.h"

namespace {

// Console and log texts are passed separately because a caller may word them differently; a
// missing key ends as an input error.
std::string RequireParameter(const CParameterMap& mapParameters, const std::string& strKey, const std::string& strConsole,
                             const std::string& strLog)
{
    std::string strValue;
    if (!FindParameter(mapParameters, strKey, strValue)) {
        throw CError(strConsole, strLog, EExitStatus::InputError);
    }
    return strValue;
}

std::string RequirePath(const CParameterMap& mapParameters, const std::string& strKey)
{
    // Used for the identifier rule as well as for paths: it asks only that the key is found and
    // does not look at the disk.
    const std::string strText = "Parameter " + strKey + " is not correct\n";
    return RequireParameter(mapParameters, strKey, strText, strText);
}

} // namespace

// Without a result path in the settings the caller's value stays untouched and the result is
// false, so the return value has to be checked before the path is used.
bool ReadResultPath(CBasicParameters& basicParameters, const CRunSettings& settings, CRunReporter& reporter)
{
    settings.ReportReadNotes(reporter);
    if (settings.m_bHasResultPath) {
        basicParameters.m_strResultPath = settings.m_strResultPath;
    }
    return settings.m_bHasResultPath;
}

void SetBasicParameters(CBasicParameters& basicParameters, const CRunSettings& settings, CRunReporter& reporter)
{
    reporter.Report("\tSet basic parameters\n", "Set basic parameters\n");
    settings.ReportReadNotes(reporter);
    // The flag is the caller's, not the file's.
    const bool bWriteRunFiles = basicParameters.m_bWriteRunFiles;
    // This assignment replaces every member, the flag included, which is why the flag is saved
    // before it and put back after it.
    basicParameters = settings.m_basic.m_values;
    basicParameters.m_bWriteRunFiles = bWriteRunFiles;
    settings.m_basic.Checked();
}

// Members are filled one by one, so a throw leaves those before it already set.
void ParseBasicParameters(const CParameterMap& mapParameters, CBasicParameters& basicParameters)
{
    basicParameters.m_strIdentResultDirectoryPath = RequirePath(mapParameters, kIdentResultDirectoryKey);
    basicParameters.m_strProteinSequenceFilePath = RequirePath(mapParameters, kProteinSequenceFileKey);
    const std::string strRule = RequirePath(mapParameters, kIdentifierRuleKey);
    if (!basicParameters.m_regIdentifierParsingRule.Compile(strRule)) {
        throw CError("Error:\tThe parameter IdentifierParsingRule is not a valid regular expression.\n");
    }
    // Without a group every identifier would be empty and no protein would ever be found.
    if (basicParameters.m_regIdentifierParsingRule.CaptureGroupNum() < 1) {
        throw CError("Error:\tThe parameter IdentifierParsingRule has no capture group: group 1 of its first match in a "
                     "header line is the protein identifier, as in >(\\S+).\n");
    }
    basicParameters.m_strResultPath = RequirePath(mapParameters, kResultPathKey);
    // Derived from the identification directory, so that entry has to be read first.
    basicParameters.m_strExperimentalDesignPath =
        JoinPath(basicParameters.m_strIdentResultDirectoryPath, "\\experimentalDesignTemplate.txt");

    const std::string strFlagFormat = "Error:\tThe format of parameter IfExistContaminantProtein is not correct.\n";
    const std::string strFlag = RequireParameter(mapParameters, kContaminantFlagKey, strFlagFormat, strFlagFormat);
    // A missing flag and one that cannot be read as a bool are both errors, but the second message
    // quotes the text found.
    if (!StringToBool(strFlag, basicParameters.m_bIfExistContaminantProtein)) {
        throw CError("Cannot convert " + strFlag + " to bool!\n", "Error:\tCannot convert " + strFlag + " to bool!\n",
                     EExitStatus::InputError);
    }
    // The prefix is required only when the flag is true; otherwise its absence is no error and the
    // member keeps the value it had.
    if (basicParameters.m_bIfExistContaminantProtein) {
        const std::string strPrefixFormat = "Error:\tThe format of parameter PrefixOfContaminantProtein is not correct.\n";
        basicParameters.m_strPrefixOfContaminantProtein =
            RequireParameter(mapParameters, kContaminantPrefixKey, strPrefixFormat, strPrefixFormat);
    }
}
