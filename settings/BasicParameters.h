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

// OrvanResultPath alone, for the run log that must open before the other settings are read; false
// when the file does not give it.
bool ReadResultPath(CBasicParameters& basicParameters, const CParameterFile& parameterFile, CRunReporter& reporter);
// The basic settings; a setting that is missing or wrong throws a CError (status 1) with the run's
// message.
void SetBasicParameters(CBasicParameters& basicParameters, const CParameterFile& parameterFile, CRunReporter& reporter);
