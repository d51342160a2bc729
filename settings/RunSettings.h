#pragma once
// The keys of the parameter file, each with its default, in the order the documentation, the run summary and the workflow's
// parameter writer list them; and the run's typed settings, parsed from the file once at start-up.
#include <optional>
#include <string>
#include <vector>

#include "common/Error.h"
#include "common/RunReporter.h"
#include "settings/BasicParameters.h"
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

// The names of the keys the run reads beside the six site thresholds (whose names are in
// settings/SiteThresholds.h): every other file takes a key's name from here.
inline constexpr const char kResultPathKey[] = "OrvanResultPath";
inline constexpr const char kIdentResultDirectoryKey[] = "IdentResultDirectoryPath";
inline constexpr const char kProteinSequenceFileKey[] = "ProteinSequenceFilePath";
inline constexpr const char kIdentifierRuleKey[] = "IdentifierParsingRule";
inline constexpr const char kContaminantFlagKey[] = "IfExistContaminantProtein";
inline constexpr const char kContaminantPrefixKey[] = "PrefixOfContaminantProtein";
inline constexpr const char kSpectralCountThresholdKey[] = "SCThresholdDetecTrain";
inline constexpr const char kRandomSeedKey[] = "RandomSeed";

// A count that has a default: the file's value as strtol reads it, else the key's default.
int CountSetting(const CParameterMap& mapParameters, const std::string& strKey);

// The IdentifierParsingRule setting: present, and a regular expression that compiles; else throws a CError
// (status 1) with the run's own message.
void CheckIdentifierRuleSetting(const CParameterMap& mapParameters);

// Reads the six thresholds into thresholds in the order the run has always checked them (MaxMiss,
// MinLeft, MinRight, MaxLeft, MaxRight, MinMiss), each as strtol reads it. A missing key throws a
// CError (status 1) with the thresholds read before it kept; so does a MinLeft or MinRight below 1.
void ReadSiteThresholds(const CParameterMap& mapParameters, CSiteThresholds& thresholds);

// A group of settings as parsed at start-up, with the error its check found. The run has always
// reported a wrong setting at the point where the stage that uses the group takes its settings, so
// the error waits here until that stage asks for the group; the values are those read before the
// wrong one (what a summary of the failed run still shows).
template <class TValues>
class CCheckedSettings {
public:
    TValues m_values;
    std::optional<CError> m_error;

    // The values, or the check's error thrown.
    const TValues& Checked() const
    {
        if (m_error) {
            throw *m_error;
        }
        return m_values;
    }
};

// The cleavage model's settings: the six thresholds that pick its example sites.
class CCleavageSettings {
public:
    CSiteThresholds m_thresholds;
};

// The detectability model's settings; they have defaults, and every value reads.
class CDetectabilitySettings {
public:
    // Smallest spectral count that makes an identified peptide a high detectability peptide.
    int m_iSCThresholdDetecTrain = 0;
    // Seed of the draw of low detectability peptides (its bit pattern is the unsigned seed).
    int m_iRandomSeed = 0;
};

// Every setting of a run, parsed once from the parameter file at start-up and handed to each stage.
class CRunSettings {
public:
    // OrvanResultPath, needed before anything else: the run log goes there.
    bool m_bHasResultPath = false;
    std::string m_strResultPath;
    CCheckedSettings<CBasicParameters> m_basic;
    CCheckedSettings<CCleavageSettings> m_cleavage;
    CDetectabilitySettings m_detectability;
    // What reading the file had to say (a file that cannot be opened, a line without a quoted value).
    // Each stage that takes its settings repeats it on the console, as the run has always done.
    std::string m_strReadNotes;

    void ReportReadNotes(CRunReporter& reporter) const;
};

// Parses every group; never throws (a group's error waits in the group).
CRunSettings ParseRunSettings(const CParameterFile& parameterFile);
