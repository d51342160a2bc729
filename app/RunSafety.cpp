/*
 * Clears the traces of an earlier run from the result directory and controls how SIGINT and
 * SIGTERM act on this one. The cleanup belongs before the log is opened, and the signals are held
 * only when the final summary is about to be written.
 */
#include "app/RunSafety.h"

#include <csignal>
#include <filesystem>

#include "app/RunSummary.h"
#include "common/Path.h"
#include "common/TemporaryFiles.h"
#include "results/OutputCatalogue.h"
#include "results/ResultFiles.h"

void RemoveLeftoverFiles(const std::string& strResultPath)
{
    // Passing an error code keeps a file that does not exist, the usual case, from throwing; the
    // value is not read afterwards.
    std::error_code ec;
    for (int i = 0; i < g_iOutputFileNum; ++i) {
        std::filesystem::remove(OutputPath(strResultPath, g_aOutputFiles[i].m_eFile) + kTemporarySuffix, ec);
    }
    const std::string strSummaryPath = JoinPath(strResultPath, std::string("\\") + kRunSummaryFileName);
    std::filesystem::remove(strSummaryPath + kTemporarySuffix, ec);
    std::filesystem::remove(strSummaryPath, ec);
    // The run's own views for the QC report speak for the run that wrote them, as the summary does.
    for (const auto& entry : std::filesystem::directory_iterator(strResultPath, ec)) {
        const std::string strName = entry.path().filename().string();
        if (IsRunMultiQcFile(strName)) {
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
    // The old mask is not saved, so nothing here can restore it; a blocked signal stays pending
    // instead of interrupting the summary.
    sigprocmask(SIG_BLOCK, &signals, nullptr);
}
