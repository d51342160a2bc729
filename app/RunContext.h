#pragma once
// Everything one run works on, built at start-up and handed to every phase: the parameter file (read
// from disk once), the basic settings taken from it, and the record lists that the phases change in
// place. A new setting is read from m_parameterFile by the stage that checks it, at the point of the
// run where it is checked.
#include <string>
#include <vector>

#include "common/RunReporter.h"
#include "input/IdentifierCheck.h"
#include "input/Records.h"
#include "settings/BasicParameters.h"
#include "settings/ParameterFile.h"

class CRunContext {
public:
    std::string m_strParameterFilePath;
    CParameterFile m_parameterFile;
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
