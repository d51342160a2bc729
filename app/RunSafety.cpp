#include "app/RunSafety.h"

#include <csignal>
#include <filesystem>

#include "app/RunSummary.h"
#include "common/Path.h"
#include "common/TemporaryFiles.h"

namespace {

// Every file the program writes into the result directory besides Log.txt.
constexpr const char* kOutputNames[] = {
    "MissingProteins.txt", "IdentProteinsWithoutSeq.txt", "AllIdentProteins.txt", "RemainIdentProteins.txt",
    "FilteredProteins.txt", "IdentifiedProteins.fasta", "IdentifiedPeptides.txt", "AllLikelyCleavageSites.txt",
    "mcsites.txt", "McSitesMidR.txt", "McSitesMidK.txt", "nmcsites.txt", "NMcSitesMidR.txt", "NMcSitesMidK.txt",
    "CCleavagePredictorTrainXY.txt", "CleavageTestSet.txt", "AllPepCleavageProsUsedInDetectModel.txt", "Randoms.txt",
    "HighDetectedPeptides0.txt", "LowDetectedPeptides0.txt", "PeptidesInTrainSet.txt",
    "PeptidesInTrainSet_PeptideSieve.txt", "DetectabilityTrainData.txt", "DetectTestForAllPeptides.txt",
    kRunSummaryFileName};

} // namespace

void RemoveLeftoverFiles(const std::string& strResultPath)
{
    std::error_code ec;
    for (const char* pName : kOutputNames) {
        const std::string strPath = JoinPath(strResultPath, std::string("\\") + pName);
        std::filesystem::remove(strPath + kTemporarySuffix, ec);
    }
    std::filesystem::remove(JoinPath(strResultPath, std::string("\\") + kRunSummaryFileName), ec);
    std::filesystem::remove(JoinPath(strResultPath, "\\DetectabilityFeatureNames.txt") + kTemporarySuffix, ec);
    // The run's own views for the QC report speak for the run that wrote them, as the summary does.
    for (const auto& entry : std::filesystem::directory_iterator(strResultPath, ec)) {
        const std::string strName = entry.path().filename().string();
        if ((strName.rfind("orvan_run_", 0) == 0 || strName.rfind("orvan_protein_filter", 0) == 0) &&
            strName.find("_mqc.") != std::string::npos) {
            std::error_code ecRemove;
            std::filesystem::remove(entry.path(), ecRemove);
        }
    }
}

void InstallStopSignalHandlers()
{
    InstallStopSignalRemoval("Interrupted (SIGINT): the run stops; its unfinished result files are removed.\n",
                             "Terminated (SIGTERM): the run stops; its unfinished result files are removed.\n");
}

void HoldStopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
}
