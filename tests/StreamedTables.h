#pragma once
// The large tables as the run's phases write them: the writer in results/ opens the file, the stage
// streams its rows into it, the writer closes it (with the lines each says).
#include <string>
#include <vector>

#include "cleavage/CleavagePredictor.h"
#include "detectability/DetectabilityPredictor.h"
#include "results/CleavageFiles.h"
#include "results/DetectabilityFiles.h"
#include "results/OutputCatalogue.h"

namespace testsupport {

inline void WriteCleavageTestSet(const CCleavagePredictor& predictor, const std::string& strPath,
                                 const std::vector<CPeptide>& vDigested, const std::vector<CProtein>& vProteins,
                                 CRunReporter& reporter)
{
    CTableFile file;
    if (OpenCleavageTestSet(file, strPath, reporter)) {
        CloseCleavageTestSet(file, strPath, predictor.SaveTestSet(file, vDigested, vProteins, reporter), reporter);
    }
}

// Into DetectabilityTrainData.txt of the predictor's result directory.
inline void WriteDetectabilityTrainData(const CDetectabilityPredictor& predictor, std::vector<CPeptide>& vHigh,
                                        std::vector<CPeptide>& vLow, const std::vector<CProtein>& vProteins,
                                        CRunReporter& reporter)
{
    const std::string strPath = OutputPath(predictor.m_Parameters.m_strResultPath, EOutputFile::DetectabilityTrainData);
    CTableFile file;
    OpenDetectabilityTrainData(file, strPath);
    predictor.ConstructTrainData(file.Sink(), vHigh, vLow, vProteins, reporter);
    CloseDetectabilityTrainData(file, strPath, reporter);
}

inline void WriteDetectabilityTestSet(const CDetectabilityPredictor& predictor, const std::string& strPath,
                                      const std::vector<CPeptide>& vDigested, const std::vector<CProtein>& vProteins,
                                      CRunReporter& reporter)
{
    CTableFile file;
    OpenDetectabilityTestSet(file, strPath, reporter);
    predictor.ConstructTestSet(file.Sink(), vDigested, vProteins, reporter);
    file.Close();
}

// The draw with its log in Randoms.txt of the predictor's result directory.
inline void DrawLowPeptides(const CDetectabilityPredictor& predictor, std::vector<CPeptide>& vDigested,
                            const std::vector<CPeptide>& vHigh, std::vector<CPeptide>& vLow, CRunReporter& reporter)
{
    CTableFile drawLog;
    OpenDrawLog(drawLog, OutputPath(predictor.m_Parameters.m_strResultPath, EOutputFile::Randoms));
    predictor.GetLowDetectedPeptides(vDigested, vHigh, vLow, drawLog.Sink(), reporter);
    drawLog.Close();
}

} // namespace testsupport
