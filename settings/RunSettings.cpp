/*
 * Keeps the table of parameter keys with their defaults and turns the raw strings of a
 * CParameterMap into settings the run can use. CountSetting falls back on the table when the file
 * lacks a key. ReadSiteThresholds and CheckIdentifierRuleSetting have no fallback and throw a
 * CError, which leaves the ending of the run to the caller.
 */
#include "settings/RunSettings.h"

#include "common/Error.h"
#include "settings/IdentifierRule.h"

const std::vector<CParameterKey>& ParameterKeys()
{
    // Built on the first call and not changed afterwards, so the pointers that FindParameterKey
    // hands out stay valid.
    static const std::vector<CParameterKey> vKeys = {
        {"OrvanResultPath", nullptr},
        {"IdentResultDirectoryPath", nullptr},
        {"ProteinSequenceFilePath", nullptr},
        {"IdentifierParsingRule", nullptr},
        {"IfExistContaminantProtein", nullptr},
        // Looked up only when IfExistContaminantProtein is true, and then needed.
        {"PrefixOfContaminantProtein", nullptr},
        {"MinLeft", nullptr},
        {"MinRight", nullptr},
        {"MaxMiss", nullptr},
        {"MinMiss", nullptr},
        {"MaxLeft", nullptr},
        {"MaxRight", nullptr},
        {"SCThresholdDetecTrain", "2"},
        {"RandomSeed", "0"},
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
    if (FindParameter(mapParameters, strKey, strValue)) {
        return StringToInt(strValue);
    }
    // Reached only when the key is absent: a missing SCThresholdDetecTrain gives 2, but one given
    // as "" gives 0, as StringToInt finds no digits. A key that is unknown or has no default gives
    // 0.
    const CParameterKey* pKey = FindParameterKey(strKey);
    return pKey && pKey->m_pDefault ? StringToInt(pKey->m_pDefault) : 0;
}

void ReadSiteThresholds(const CParameterMap& mapParameters, CSiteThresholds& thresholds)
{
    // The order of the rows decides which key is named when several are missing.
    const struct {
        const char* pKey;
        int CSiteThresholds::*pMember;
    } aThresholds[] = {
        {"MaxMiss", &CSiteThresholds::m_iMaxMiss},   {"MinLeft", &CSiteThresholds::m_iMinLeft},
        {"MinRight", &CSiteThresholds::m_iMinRight}, {"MaxLeft", &CSiteThresholds::m_iMaxLeft},
        {"MaxRight", &CSiteThresholds::m_iMaxRight}, {"MinMiss", &CSiteThresholds::m_iMinMiss},
    };
    std::string strValue;
    for (const auto& threshold : aThresholds) {
        if (!FindParameter(mapParameters, threshold.pKey, strValue)) {
            throw CError(std::string("Error:\tThe format of parameter ") + threshold.pKey + " is not correct.\n");
        }
        thresholds.*threshold.pMember = StringToInt(strValue);
    }
    // Checked after the loop, so a missing key is reported before a low value: MinLeft="0" without
    // MinMiss names MinMiss. Text such as "abc" reads as 0 and is refused here for MinLeft or
    // MinRight.
    const std::string strUnseen = UnseenCleavageThreshold(thresholds);
    if (!strUnseen.empty()) {
        throw CError("Error:\tThe parameter " + strUnseen +
                     " must be at least 1: a clear cleavage site is one that identified peptides end at and start after.\n");
    }
}

void CheckIdentifierRuleSetting(const CParameterMap& mapParameters)
{
    std::string strValue;
    if (!FindParameter(mapParameters, "IdentifierParsingRule", strValue)) {
        throw CError("Parameter IdentifierParsingRule is not correct\n", EExitStatus::InputError);
    }
    // Compiled only to learn whether the pattern is valid; the object is dropped on return.
    CIdentifierRule identifierRule;
    if (!identifierRule.Compile(strValue)) {
        throw CError("Error:\tThe parameter IdentifierParsingRule is not a valid regular expression.\n",
                     EExitStatus::InputError);
    }
}
