#pragma once
// The basic settings of a run, read from the parameter file at start-up.
#include <string>

#include "common/RunReporter.h"
#include "settings/IdentifierRule.h"
#include "settings/ParameterFile.h"

class CBasicParameters {
public:
    CIdentifierRule m_regIdentifierParsingRule;
    std::string m_strIdentResultDirectoryPath;
    std::string m_strProteinSequenceFilePath;
    std::string m_strResultPath;
    // False for a tool that reuses the run's reading stages on a finished run: the run's side files
    // (MissingProteins.txt, IdentProteinsWithoutSeq.txt) are not written again, anywhere.
    bool m_bWriteRunFiles = true;
    std::string m_strExperimentalDesignPath;
    bool m_bIfExistContaminantProtein = false;
    std::string m_strPrefixOfContaminantProtein;
    int m_iMinPeptideLength = 0;
    int m_iMaxPeptideLength = 0;
};

class CRunSettings;

// Parses the basic settings into basicParameters in the order the run has always checked them; a
// setting that is missing or wrong throws a CError (status 1) with the run's message, the settings
// before it kept.
void ParseBasicParameters(const CParameterMap& mapParameters, CBasicParameters& basicParameters);

// OrvanResultPath alone, for the run log that must open before the other settings are taken; false
// when the file does not give it. The reading notes go to the console first.
bool ReadResultPath(CBasicParameters& basicParameters, const CRunSettings& settings, CRunReporter& reporter);
// The basic settings as parsed at start-up, with the stage's line and the reading notes first; a
// setting that is missing or wrong throws its CError here (the settings before it taken).
void SetBasicParameters(CBasicParameters& basicParameters, const CRunSettings& settings, CRunReporter& reporter);
