#pragma once
// Everything one run works on, built at start-up and handed to every phase: the parameter file (read
// from disk once), the typed settings parsed from it once, the basic settings the run has taken, and
// the record lists that the phases change in place. A new setting is a member of a group of
// CRunSettings, parsed and checked at start-up by ParseRunSettings; the stage that uses it takes it
// from m_settings, and a check's error is thrown where that stage takes its group, at the point of
// the run where the run reports it.
#include <string>
#include <vector>

#include "common/RunReporter.h"
#include "input/IdentifierCheck.h"
#include "input/Records.h"
#include "settings/BasicParameters.h"
#include "settings/ParameterFile.h"
#include "settings/RunSettings.h"

class CRunContext {
public:
    std::string m_strParameterFilePath;
    CParameterFile m_parameterFile;
    CRunSettings m_settings;
    CBasicParameters m_basicParameters;
    // Worker threads of the feature rows (--threads); the output is the same for any count.
    int m_iThreadNum = 1;
    // Where the stages' lines go: the console and the run log.
    CConsoleLogReporter m_reporter;
    // Identified protein groups and those with a FASTA entry: when most have none, an empty class of
    // training sites comes from the identifier rule or the database, not from the thresholds.
    CIdentifierCount m_identifierCount;

    std::vector<CProtein> m_vProteins;
    std::vector<CPeptide> m_vIdentifiedPeptides;
    std::vector<CPeptide> m_vDigestedPeptides;
};
