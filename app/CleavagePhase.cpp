#include "app/Phases.h"

#include "app/RunSummary.h"

#include "cleavage/CleavagePrediction.h"
#include "cleavage/CleavagePredictor.h"
#include "cleavage/CleavageSite.h"
#include "cleavage/Digestion.h"
#include "cleavage/PeptideLocation.h"
#include "results/CleavageFiles.h"
#include "results/CleavageModelFile.h"
#include "results/OutputCatalogue.h"
#include "common/RunReporter.h"
#include "input/PeptideTable.h"
#include "input/Records.h"

namespace {

// Why a class of training sites came out empty, in the words of the cause that fits: most protein
// groups without a FASTA entry (the identifier rule or the database), a training half without any
// protein (too few proteins kept), or else the thresholds that decide the class.
std::string EmptyClassCause(const CRunContext& context, const std::string& strThresholdAdvice)
{
    const std::string strMissing = MissingSequenceCause(context);
    if (!strMissing.empty()) {
        return strMissing;
    }
    size_t iTrainingNum = 0;
    for (const CProtein& protein : context.m_vProteins) {
        iTrainingNum += protein.m_bSelected ? 1 : 0;
    }
    if (iTrainingNum == 0) {
        return " The cleavage-training half holds no protein (the protein filter kept " +
               std::to_string(context.m_vProteins.size()) +
               ", and the first kept protein goes to the other half): no threshold can help; the run needs more "
               "identified proteins with a sequence.";
    }
    return strThresholdAdvice;
}

// A class of training sites that came out empty, and its likely cause, on standard error: the trainer
// needs both classes.
void WarnOfEmptySiteClasses(const CRunContext& context, const CCleavagePredictor& predictor, size_t iCleavageNum,
                            size_t iMissedNum, CRunReporter& reporter)
{
    if (iCleavageNum == 0) {
        reporter.Diagnostic(
            "Warning:\tNo clear cleavage site: no K or R of the training proteins has at least MinLeft = " +
            std::to_string(predictor.m_thresholds.m_iMinLeft) +
            " spectra of peptides ending at it, MinRight = " + std::to_string(predictor.m_thresholds.m_iMinRight) +
            " of peptides starting after it and at most MaxMiss = " + std::to_string(predictor.m_thresholds.m_iMaxMiss) +
            " running across it." + EmptyClassCause(context, " Lower MinLeft or MinRight, or raise MaxMiss.") +
            " The trainer needs both classes.\n");
    }
    if (iMissedNum == 0) {
        reporter.Diagnostic("Warning:\tNo clear missed site: no K or R of the training proteins has at least MinMiss = " +
                            std::to_string(predictor.m_thresholds.m_iMinMiss) +
                            " spectra of peptides running across it, at most MaxLeft = " +
                            std::to_string(predictor.m_thresholds.m_iMaxLeft) + " ending at it and at most MaxRight = " +
                            std::to_string(predictor.m_thresholds.m_iMaxRight) + " starting after it." +
                            EmptyClassCause(context, " Lower MinMiss, or raise MaxLeft or MaxRight.") +
                            " The trainer needs both classes.\n");
    }
}

} // namespace

bool RunCleavagePhase(CRunContext& context)
{
    CBasicParameters& basicParameters = context.m_basicParameters;
    CRunReporter& reporter = context.m_reporter;
    std::vector<CProtein>& vProteins = context.m_vProteins;
    std::vector<CPeptide>& vIdentifiedPeptides = context.m_vIdentifiedPeptides;
    std::vector<CPeptide>& vDigestedPeptides = context.m_vDigestedPeptides;

    const long long iStartMilliseconds = NowMilliseconds();
    CCleavagePredictor cleavagePredictor;
    cleavagePredictor.m_iFeatureNum = kCleavageFeatureNum;
    cleavagePredictor.m_iThreadNum = context.m_iThreadNum;
    cleavagePredictor.SetParameters(basicParameters, context.m_settings, reporter);
    const std::string& strResultPath = cleavagePredictor.m_strResultPath;

    // The training set: observations per residue, example sites of the training half, the site files.
    LocateIdentifiedPeptides(vIdentifiedPeptides, vProteins, context.m_iThreadNum, reporter);
    SaveLikelyCleavageSites(OutputPath(strResultPath, EOutputFile::AllLikelyCleavageSites), vProteins, reporter);
    std::vector<CCleavageSite> vCleavageSites;
    std::vector<CCleavageSite> vMissedSites;
    cleavagePredictor.DistinguishCleaSites(
        vProteins, vCleavageSites, vMissedSites, reporter,
        [&](const std::vector<CCleavageSite>& vSites, bool bCleavageSites) {
            if (bCleavageSites) {
                SaveCleavageSiteFiles(OutputPath(strResultPath, EOutputFile::NMcSites),
                                      OutputPath(strResultPath, EOutputFile::NMcSitesMidR),
                                      OutputPath(strResultPath, EOutputFile::NMcSitesMidK), vSites, reporter);
            } else {
                SaveCleavageSiteFiles(OutputPath(strResultPath, EOutputFile::McSites),
                                      OutputPath(strResultPath, EOutputFile::McSitesMidR),
                                      OutputPath(strResultPath, EOutputFile::McSitesMidK), vSites, reporter);
            }
        });
    CStageCounts& stageCounts = context.m_facts.m_stageCounts;
    stageCounts.m_iMissedSites = static_cast<long long>(vMissedSites.size());
    stageCounts.m_iCleavageSites = static_cast<long long>(vCleavageSites.size());
    SaveTrainSet(OutputPath(strResultPath, EOutputFile::CleavageTrainSet), cleavagePredictor,
                 cleavagePredictor.ConstructTrainSet(vMissedSites, vCleavageSites, reporter), vCleavageSites.size(),
                 vMissedSites.size(), reporter);
    WarnOfEmptySiteClasses(context, cleavagePredictor, vCleavageSites.size(), vMissedSites.size(), reporter);
    // The sites and the observations they came from are not read again: their memory goes to the digestion.
    std::vector<CCleavageSite>().swap(vCleavageSites);
    std::vector<CCleavageSite>().swap(vMissedSites);
    ReleaseSiteObservations(vProteins);

    // Without a trained model nothing can be predicted: the run stops after the training set.
    if (!cleavagePredictor.IfCleavageModelExists()) {
        reporter.Report("Have constructed the training set for cleavage model.\n");
        return false;
    }

    // The test set: every cleavage site of every candidate peptide of the other half.
    SetPeptideLengthRange(basicParameters, vIdentifiedPeptides, reporter);
    stageCounts.m_iMinPeptideLength = basicParameters.m_iMinPeptideLength;
    stageCounts.m_iMaxPeptideLength = basicParameters.m_iMaxPeptideLength;
    InSilicoDigest(basicParameters, vDigestedPeptides, vProteins, context.m_iThreadNum, reporter);
    stageCounts.m_iDigestedPeptides = static_cast<long long>(vDigestedPeptides.size());
    MarkIdentifiedDigestedPeptides(basicParameters, vDigestedPeptides, context.m_iThreadNum, reporter);
    const std::string strTestSetPath = OutputPath(strResultPath, EOutputFile::CleavageTestSet);
    CTableFile testSet;
    if (OpenCleavageTestSet(testSet, strTestSetPath, reporter)) {
        const long long iLineNum = cleavagePredictor.SaveTestSet(testSet, vDigestedPeptides, vProteins, reporter);
        CloseCleavageTestSet(testSet, strTestSetPath, iLineNum, reporter);
    }

    // The site probabilities and the peptide probabilities, written and copied to the identified peptides.
    const CSitePredictor sitePredictor = LoadSitePredictor(kCleavageModelFileName);
    RunCleavagePrediction(cleavagePredictor, sitePredictor, vDigestedPeptides, vProteins, reporter);
    const std::string strProbabilityPath = OutputPath(strResultPath, EOutputFile::AllPepCleavagePros);
    SaveAllPepCleavagePros(strProbabilityPath, vDigestedPeptides, vProteins, context.m_iThreadNum);
    reporter.Report("Save cleavage probability of all digested peptides into " + strProbabilityPath + " \n");
    CopyCleavageProsToIdentified(vIdentifiedPeptides, vDigestedPeptides, context.m_iThreadNum);

    ReportPhaseTime("The cleavage model use ", iStartMilliseconds, " s\n\n");
    return true;
}
