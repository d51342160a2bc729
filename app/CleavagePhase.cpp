#include "app/Phases.h"

bool RunCleavagePhase(const std::string& strParameterFilePath, CBasicParameters& basicParameters,
                      std::vector<CProtein>& vProteins, std::vector<CPeptide>& vIdentifiedPeptides,
                      std::vector<CPeptide>& vDigestedPeptides)
{
    (void)strParameterFilePath;
    (void)basicParameters;
    (void)vProteins;
    (void)vIdentifiedPeptides;
    (void)vDigestedPeptides;
    return false;
}
