/*
 * Turns the run's identified and digested peptides into the training lists, training data and test
 * set of the detectability model. The high list is drawn from the identified peptides first, and
 * the low list from the digested ones with the high list at hand. Both then get flanking residues
 * from the proteins before the later files are made from them. The driver runs this after
 * RunCleavagePhase has returned true, because that phase fills the digested list in the context.
 * An empty training list brings a warning but does not stop the phase.
 */
#include "app/Phases.h"

#include "app/RunSummary.h"

#include "detectability/DetectabilityPredictor.h"
#include "features/FeatureNames.h"
#include "results/DetectabilityFiles.h"
#include "results/OutputCatalogue.h"
#include "input/Peptide.h"

namespace {

// A training list that came out empty, and its likely cause, on standard error: most protein
// groups without a FASTA entry, no digested peptide at all, or else the setting that decides it.
void WarnOfEmptyTrainingLists(const CRunContext& context, const CDetectabilityPredictor& detectability,
                              const std::vector<CPeptide>& vHighPeptides, const std::vector<CPeptide>& vLowPeptides,
                              size_t iDigestedNum, CRunReporter& reporter)
{
    // A cause found here outranks the advice of each warning: missing sequences first, then an
    // empty digest. If it stays empty, each warning gives its own advice instead.
    std::string strCause = MissingSequenceCause(context);
    if (strCause.empty() && iDigestedNum == 0) {
        strCause = " No peptide was digested: the proteins outside the cleavage-training half gave none in the "
                   "length range of the identified peptides.";
    }
    if (vHighPeptides.empty()) {
        reporter.Diagnostic("Warning:\tNo identified peptide of the proteins outside the cleavage-training half was "
                            "seen in at least SCThresholdDetecTrain = " +
                            std::to_string(detectability.m_Parameters.m_iSCThresholdDetecTrain) +
                            " spectra: the detectability training data has no positive example." +
                            (strCause.empty() ? std::string(" Lower SCThresholdDetecTrain.") : strCause) + "\n");
    }
    // Stays quiet when the high list is empty too, so at most one warning appears. With 0 high and
    // 0 low peptides only the first is written; with 40 high and 0 low only this one.
    if (vLowPeptides.empty() && !vHighPeptides.empty()) {
        reporter.Diagnostic("Warning:\tNo never-identified peptide could be drawn from the " + std::to_string(iDigestedNum) +
                            " digested peptides: the detectability training data has no negative example." +
                            (strCause.empty() ? std::string(" More proteins (a lower protein filter, a larger run) give "
                                                            "the digest more candidates.")
                                              : strCause) +
                            "\n");
    }
}

} // namespace

void RunDetectabilityPhase(CRunContext& context)
{
    std::vector<CProtein>& vProteins = context.m_vProteins;
    std::vector<CPeptide>& vIdentifiedPeptides = context.m_vIdentifiedPeptides;
    std::vector<CPeptide>& vDigestedPeptides = context.m_vDigestedPeptides;

    const long long iStartMilliseconds = NowMilliseconds();
    CDetectabilityPredictor detectability;
    detectability.m_iFeatureNum = kDetectabilityRowValueNum;
    detectability.m_iThreadNum = context.m_iThreadNum;
    CRunReporter& reporter = context.m_reporter;
    // Must come before the next line and the draws, which read the result path and the thresholds
    // from m_Parameters.
    detectability.m_Parameters.SetParameters(context.m_basicParameters, context.m_settings, reporter);
    const std::string& strResultPath = detectability.m_Parameters.m_strResultPath;

    std::vector<CPeptide> vHighPeptides;
    std::vector<CPeptide> vLowPeptides;
    CStageCounts& stageCounts = context.m_facts.m_stageCounts;
    // The high list has to be complete before the low draw, which takes it as input.
    detectability.GetHighDetectedPeptides(vProteins, vIdentifiedPeptides, vHighPeptides, reporter);
    stageCounts.m_iHighPeptides = static_cast<long long>(vHighPeptides.size());
    SavePeptideList(OutputPath(strResultPath, EOutputFile::HighDetectedPeptides), vHighPeptides);
    {
        // The draw log lives only in this block: its sink is handed to the draw while the file is
        // open, and the file is closed as soon as the draw ends.
        CTableFile drawLog;
        OpenDrawLog(drawLog, OutputPath(strResultPath, EOutputFile::Randoms));
        detectability.GetLowDetectedPeptides(vDigestedPeptides, vHighPeptides, vLowPeptides, drawLog.Sink(), reporter);
        drawLog.Close();
    }
    stageCounts.m_iLowPeptides = static_cast<long long>(vLowPeptides.size());
    WarnOfEmptyTrainingLists(context, detectability, vHighPeptides, vLowPeptides, vDigestedPeptides.size(), reporter);
    SavePeptideList(OutputPath(strResultPath, EOutputFile::LowDetectedPeptides), vLowPeptides);
    SaveTrainPeptides(OutputPath(strResultPath, EOutputFile::PeptidesInTrainSet), vHighPeptides, vLowPeptides, reporter);
    // These are the phase's own lists, so the context's peptides keep their state. The residues
    // are set before the PeptideSieve file and the training data are made.
    detectability.SetFlankingResidues(vHighPeptides, vProteins);
    detectability.SetFlankingResidues(vLowPeptides, vProteins);
    SaveTrainPeptidesForPeptideSieve(OutputPath(strResultPath, EOutputFile::PeptidesInTrainSetPeptideSieve), vHighPeptides,
                                     vLowPeptides, reporter);

    const std::string strTrainDataPath = OutputPath(strResultPath, EOutputFile::DetectabilityTrainData);
    CTableFile trainData;
    OpenDetectabilityTrainData(trainData, strTrainDataPath);
    detectability.ConstructTrainData(trainData.Sink(), vHighPeptides, vLowPeptides, vProteins, reporter);
    CloseDetectabilityTrainData(trainData, strTrainDataPath, reporter);

    CTableFile testSet;
    OpenDetectabilityTestSet(testSet, OutputPath(strResultPath, EOutputFile::DetectTestForAllPeptides), reporter);
    // The test set is handed the context's digested list, not the two training lists.
    detectability.ConstructTestSet(testSet.Sink(), vDigestedPeptides, vProteins, reporter);
    testSet.Close();
    SaveValueNames(OutputPath(strResultPath, EOutputFile::DetectabilityFeatureNames), reporter);

    // Whole seconds, cut off and not rounded: 12900 ms is reported as 12.
    ReportPhaseTime("The detectability model use ", iStartMilliseconds, " s\n");
}
