#include "app/Phases.h"

#include "common/Number.h"
#include "common/Path.h"
#include "detectability/DetectabilityPredictor.h"

void RunDetectabilityPhase(CRunContext& context)
{
    std::vector<CProtein>& vProteins = context.m_vProteins;
    std::vector<CPeptide>& vIdentifiedPeptides = context.m_vIdentifiedPeptides;
    std::vector<CPeptide>& vDigestedPeptides = context.m_vDigestedPeptides;

    const long long iStartMilliseconds = NowMilliseconds();
    CDetectabilityPredictor detectability;
    detectability.m_iFeatureNum = kDetectabilityRowValueNum;
    detectability.m_Parameters.SetParameters(context.m_basicParameters, context.m_parameterFile);
    const std::string& strResultPath = detectability.m_Parameters.m_strResultPath;

    std::vector<CPeptide> vHighPeptides;
    std::vector<CPeptide> vLowPeptides;
    detectability.GetHighDetectedPeptides(vProteins, vIdentifiedPeptides, vHighPeptides);
    detectability.SavePeptideList(JoinPath(strResultPath, "\\HighDetectedPeptides" + IntToString(0) + ".txt"),
                                  vHighPeptides);
    detectability.GetLowDetectedPeptides(vDigestedPeptides, vHighPeptides, vLowPeptides);
    detectability.SavePeptideList(JoinPath(strResultPath, "\\LowDetectedPeptides" + IntToString(0) + ".txt"),
                                  vLowPeptides);
    detectability.SaveTrainPeptides(JoinPath(strResultPath, "\\PeptidesInTrainSet.txt"), vHighPeptides, vLowPeptides);
    detectability.SetFlankingResidues(vHighPeptides, vProteins);
    detectability.SetFlankingResidues(vLowPeptides, vProteins);
    detectability.SaveTrainPeptidesForPeptideSieve(JoinPath(strResultPath, "\\PeptidesInTrainSet_PeptideSieve.txt"),
                                                   vHighPeptides, vLowPeptides);

    // The training data and the test set work on copies of the driver's lists, taken here.
    detectability.ConstructTrainData(vHighPeptides, vLowPeptides, vProteins);
    detectability.ConstructTestSet(JoinPath(strResultPath, "\\DetectTestForAllPeptides.txt"), vDigestedPeptides,
                                   vProteins);

    ReportPhaseTime("The detectability model use ", iStartMilliseconds, " s\n");
}
