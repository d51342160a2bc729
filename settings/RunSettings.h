#pragma once
// The keys of the parameter file, each with its default, in the order the documentation, the run summary and the workflow's
// parameter writer list them; and the typed groups of settings that the run's stages read from the file.
#include <string>
#include <vector>

#include "settings/ParameterFile.h"
#include "settings/SiteThresholds.h"

class CParameterKey {
public:
    const char* m_pName;
    // The value a run uses when the file does not give the key; nullptr when the run needs the key.
    const char* m_pDefault;
};

// Every key a run looks up.
const std::vector<CParameterKey>& ParameterKeys();
// The key of that name, or nullptr.
const CParameterKey* FindParameterKey(const std::string& strName);

// One line per key: the name, and after a TAB its default or "required".
std::string ParameterKeyList();

// A count that has a default: the file's value as strtol reads it, else the key's default.
int CountSetting(const CParameterMap& mapParameters, const std::string& strKey);

// The IdentifierParsingRule setting: present, and a regular expression that compiles; else throws a CError
// (status 1) with the run's own message.
void CheckIdentifierRuleSetting(const CParameterMap& mapParameters);

// Reads the six thresholds into thresholds in the order the run has always checked them (MaxMiss,
// MinLeft, MinRight, MaxLeft, MaxRight, MinMiss), each as strtol reads it. A missing key throws a
// CError (status 1) with the thresholds read before it kept; so does a MinLeft or MinRight below 1.
void ReadSiteThresholds(const CParameterMap& mapParameters, CSiteThresholds& thresholds);
