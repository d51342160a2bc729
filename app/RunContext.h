#pragma once
// Everything one run works on, built at start-up and handed to every phase: the parameter file (read
// from disk once), the typed settings parsed from it once, the basic settings the run has taken, and
// the record lists that the phases change in place. A new setting is a member of a group of
// CRunSettings, parsed and checked at start-up by ParseRunSettings; the stage that uses it takes it
// from m_settings, and a check's error is thrown where that stage takes its group, at the point of
// the run where the run reports it.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "common/RunReporter.h"
#include "input/IdentifierCheck.h"
#include "results/StageCounts.h"
#include "settings/BasicParameters.h"
#include "settings/ParameterFile.h"
#include "settings/RunSettings.h"

// The record lists are held here, but only the units that work on the records include them.
class CPeptide;
class CProtein;

// What the run's summary knows of the run beside its records; the phases fill it as the run goes on.
class CRunFacts {
public:
    std::chrono::system_clock::time_point m_timeStart = std::chrono::system_clock::now();
    std::chrono::steady_clock::time_point m_clockStart = std::chrono::steady_clock::now();
    // Counts the phases note as they go (the context keeps only the lists at their latest state).
    std::vector<std::pair<std::string, size_t>> m_vCounts;
    // The counts of the stages as each reported them, with the peptide table and the digestion's
    // length range: the summary's "stageCounts", read by the QC report and the detectability tools.
    CStageCounts m_stageCounts;
};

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

    CRunFacts m_facts;
    // From the moment the run may write into its result directory until it writes its own summary,
    // an early end leaves a summary that says the run failed.
    bool m_bSummaryOnEarlyEnd = false;
};
