// Both loaders of the peptide table. The design names two experiments, so the intensity columns
// "Intensity A" and "Intensity B" are required; contaminant removal is on.
#include "input/PeptideTable.h"
#include "input/Records.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    const std::string strText = FuzzText(pData, iSize);
    CExperimentalDesign design;
    design.m_mapIntensityColumns = {{"A", "Intensity A"}, {"B", "Intensity B"}};
    design.m_iExperimentNum = 2;
    CBasicParameters parameters;
    parameters.m_bIfExistContaminantProtein = iSize % 2 == 0;
    parameters.m_strPrefixOfContaminantProtein = "CON__";
    RunGuarded([&] {
        CNullReporter silent;
        std::istringstream iss(strText);
        std::vector<CPeptide> vPeptides;
        ReadGroupUniquePeptides(design, parameters, iss, "peptides.txt", vPeptides, 1, silent);
    });
    RunGuarded([&] {
        CNullReporter silent;
        std::istringstream iss(strText);
        std::vector<CPeptide> vPeptides;
        ReadAllPeptides(parameters, iss, "peptides.txt", vPeptides, silent);
    });
    return 0;
}
