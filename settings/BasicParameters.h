#pragma once
// The basic settings of a run, read from the parameter file at start-up.
#include <string>

#include "settings/IdentifierRule.h"

class CBasicParameters {
public:
    CIdentifierRule m_regIdentifierParsingRule;
    std::string m_strIdentResultDirectoryPath;
    std::string m_strProteinSequenceFilePath;
    std::string m_strResultPath;
    std::string m_strExperimentalDesignPath;
    bool m_bIfExistContaminantProtein = false;
    std::string m_strPrefixOfContaminantProtein;
    int m_iMinPeptideLength = 0;
    int m_iMaxPeptideLength = 0;
};
