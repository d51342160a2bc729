/*
 * Turns the key and value text of the parameter file into a run's typed settings. ParseRunSettings
 * drives the work: the basic and cleavage groups are parsed through ParseGroup, which stores a
 * CError in the group until Checked() throws it, while the two detectability counts fall back on
 * defaults. Those defaults come from the table in ParameterKeys, which also serves the lookup by
 * name and the printed key list.
 */
#include "settings/RunSettings.h"

#include "common/Error.h"
#include "settings/IdentifierRule.h"

const std::vector<CParameterKey>& ParameterKeys()
{
    // Built on the first call and kept, so the pointers FindParameterKey hands out into it stay
    // valid. A default is text because CountSetting passes it through StringToInt just like a
    // value from the file.
    static const std::vector<CParameterKey> vKeys = {
        {kResultPathKey, nullptr},
        {kIdentResultDirectoryKey, nullptr},
        {kProteinSequenceFileKey, nullptr},
        {kIdentifierRuleKey, nullptr},
        {kContaminantFlagKey, nullptr},
        // Looked up only when IfExistContaminantProtein is true, and then needed.
        {kContaminantPrefixKey, nullptr},
        {SiteThresholdKey(ESiteThreshold::MinLeft).m_pName, nullptr},
        {SiteThresholdKey(ESiteThreshold::MinRight).m_pName, nullptr},
        {SiteThresholdKey(ESiteThreshold::MaxMiss).m_pName, nullptr},
        {SiteThresholdKey(ESiteThreshold::MinMiss).m_pName, nullptr},
        {SiteThresholdKey(ESiteThreshold::MaxLeft).m_pName, nullptr},
        {SiteThresholdKey(ESiteThreshold::MaxRight).m_pName, nullptr},
        {kSpectralCountThresholdKey, "2"},
        {kRandomSeedKey, "0"},
    };
    return vKeys;
}

const CParameterKey* FindParameterKey(const std::string& strName)
{
    for (const CParameterKey& key : ParameterKeys()) {
        if (strName == key.m_pName) {
            return &key;
        }
    }
    return nullptr;
}

std::string ParameterKeyList()
{
    std::string strList;
    for (const CParameterKey& key : ParameterKeys()) {
        strList += std::string(key.m_pName) + "\t" + (key.m_pDefault ? key.m_pDefault : "required") + "\n";
    }
    return strList;
}

int CountSetting(const CParameterMap& mapParameters, const std::string& strKey)
{
    std::string strValue;
    // A key that is present never falls back on its default: SCThresholdDetecTrain given as "" or
    // "abc" reads as 0, while leaving the key out gives 2.
    if (FindParameter(mapParameters, strKey, strValue)) {
        return StringToInt(strValue);
    }
    const CParameterKey* pKey = FindParameterKey(strKey);
    // An unknown key, or one without a default, gives 0 rather than an error.
    return pKey && pKey->m_pDefault ? StringToInt(pKey->m_pDefault) : 0;
}

void ReadSiteThresholds(const CParameterMap& mapParameters, CSiteThresholds& thresholds)
{
    // The order in which the run has always looked them up: the first missing one is the one reported.
    const ESiteThreshold aOrder[] = {ESiteThreshold::MaxMiss, ESiteThreshold::MinLeft, ESiteThreshold::MinRight,
                                     ESiteThreshold::MaxLeft, ESiteThreshold::MaxRight, ESiteThreshold::MinMiss};
    std::string strValue;
    for (const ESiteThreshold eThreshold : aOrder) {
        const CSiteThresholdKey& key = SiteThresholdKey(eThreshold);
        if (!FindParameter(mapParameters, key.m_pName, strValue)) {
            throw CError(std::string("Error:\tThe format of parameter ") + key.m_pName + " is not correct.\n");
        }
        // Stored before the next lookup, so a throw keeps what was read: with MaxLeft missing,
        // MaxMiss, MinLeft and MinRight hold the file's values and the other three are untouched.
        thresholds.*key.m_pMember = StringToInt(strValue);
    }
    // Checked only once all six are present, so a missing MinMiss is reported ahead of a MinLeft
    // of 0.
    const std::string strUnseen = UnseenCleavageThreshold(thresholds);
    if (!strUnseen.empty()) {
        throw CError("Error:\tThe parameter " + strUnseen +
                     " must be at least 1: a clear cleavage site is one that identified peptides end at and start after.\n");
    }
}

void CheckIdentifierRuleSetting(const CParameterMap& mapParameters)
{
    std::string strValue;
    if (!FindParameter(mapParameters, kIdentifierRuleKey, strValue)) {
        throw CError("Parameter IdentifierParsingRule is not correct\n", EExitStatus::InputError);
    }
    // Compiled only to test the pattern; the rule is discarded on return.
    CIdentifierRule identifierRule;
    if (!identifierRule.Compile(strValue)) {
        throw CError("Error:\tThe parameter IdentifierParsingRule is not a valid regular expression.\n",
                     EExitStatus::InputError);
    }
}

void CRunSettings::ReportReadNotes(CRunReporter& reporter) const
{
    if (!m_strReadNotes.empty()) {
        reporter.Console(m_strReadNotes);
    }
}

namespace {

// Runs one group's parse and keeps the error its check throws for the stage that reports it.
template <class TValues, class TParse>
CCheckedSettings<TValues> ParseGroup(TParse fnParse)
{
    CCheckedSettings<TValues> group;
    try {
        // The parse writes straight into the group's values, so those set before a throw survive
        // beside the error.
        fnParse(group.m_values);
    } catch (const CError& error) {
        group.m_error = error;
    }
    return group;
}

} // namespace

CRunSettings ParseRunSettings(const CParameterFile& parameterFile)
{
    const CParameterMap& mapParameters = parameterFile.Values();
    CRunSettings settings;
    settings.m_strReadNotes = parameterFile.ReadNotes();
    // The flag tells a missing key from one given as "", since the path is empty in both cases.
    settings.m_bHasResultPath = FindParameter(mapParameters, kResultPathKey, settings.m_strResultPath);
    settings.m_basic = ParseGroup<CBasicParameters>([&](CBasicParameters& basic) {
        // Set ahead of the parse, so the group carries the path even when the parse throws.
        basic.m_strResultPath = settings.m_strResultPath;
        ParseBasicParameters(mapParameters, basic);
    });
    settings.m_cleavage = ParseGroup<CCleavageSettings>([&](CCleavageSettings& cleavage) {
        // The cleavage model never applies the rule, but its stage has always checked it among its own settings.
        CheckIdentifierRuleSetting(mapParameters);
        // Reached only when the rule passes: a bad rule leaves the six thresholds at their class
        // defaults, and its error is the one kept.
        ReadSiteThresholds(mapParameters, cleavage.m_thresholds);
    });
    settings.m_detectability.m_iSCThresholdDetecTrain = CountSetting(mapParameters, kSpectralCountThresholdKey);
    settings.m_detectability.m_iRandomSeed = CountSetting(mapParameters, kRandomSeedKey);
    return settings;
}
