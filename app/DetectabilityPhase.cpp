#include "app/Phases.h"

#include "settings/OutputCatalogue.h"
#include "detectability/DetectabilityPredictor.h"

void RunDetectabilityPhase(CRunContext& context)
{
    std::vector<CProtein>& vProteins = context.m_vProteins;
    std::vector<CPeptide>& vIdentifiedPeptides = context.m_vIdentifiedPeptides;
    std::vector<CPeptide>& vDigestedPeptides = context.m_vDigestedPeptides;

    const long long iStartMilliseconds = NowMilliseconds();
    CDetectabilityPredictor detectability;
    detectability.m_iFeatureNum = kDetectabilityRowValueNum;
    detectability.m_iThreadNum = context.m_iThreadNum;
    detectability.m_Parameters.SetParameters(context.m_basicParameters, context.m_parameterFile);
    const std::string& strResultPath = detectability.m_Parameters.m_strResultPath;

    std::vector<CPeptide> vHighPeptides;
    std::vector<CPeptide> vLowPeptides;
    detectability.GetHighDetectedPeptides(vProteins, vIdentifiedPeptides, vHighPeptides);
    detectability.SavePeptideList(OutputPath(strResultPath, EOutputFile::HighDetectedPeptides),
                                  vHighPeptides);
    detectability.GetLowDetectedPeptides(vDigestedPeptides, vHighPeptides, vLowPeptides);
    detectability.SavePeptideList(OutputPath(strResultPath, EOutputFile::LowDetectedPeptides),
                                  vLowPeptides);
    detectability.SaveTrainPeptides(OutputPath(strResultPath, EOutputFile::PeptidesInTrainSet), vHighPeptides, vLowPeptides);
    detectability.SetFlankingResidues(vHighPeptides, vProteins);
    detectability.SetFlankingResidues(vLowPeptides, vProteins);
    detectability.SaveTrainPeptidesForPeptideSieve(OutputPath(strResultPath, EOutputFile::PeptidesInTrainSetPeptideSieve),
                                                   vHighPeptides, vLowPeptides);

    detectability.ConstructTrainData(vHighPeptides, vLowPeptides, vProteins);
    detectability.ConstructTestSet(OutputPath(strResultPath, EOutputFile::DetectTestForAllPeptides), vDigestedPeptides,
                                   vProteins);

    ReportPhaseTime("The detectability model use ", iStartMilliseconds, " s\n");
}
