#include "app/Driver.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <new>
#include <sstream>

#include "app/Phases.h"
#include "app/RunSafety.h"
#include "app/RunStart.h"
#include "app/RunSummary.h"
#include "results/CleavageModelFile.h"
#include "common/BlockPipeline.h"
#include "common/Error.h"
#include "common/FolderLock.h"
#include "common/Number.h"
#include "common/OutputFile.h"
#include "common/OutputSet.h"
#include "common/Path.h"
#include "common/Report.h"
#include "common/TemporaryFiles.h"
#include "common/Version.h"
#include "report/QcReport.h"
#include "results/OutputCatalogue.h"
#include "settings/ParameterCheck.h"
#include "settings/RunSettings.h"
#include "input/Records.h"

namespace {

// The summary of a run that ends here by itself, written before the log is closed: a summary that
// cannot be written is a write error like any other, and the run does not count as completed.
// The pass's QC views and the summary are one output set: they appear together.
int FinishRun(CRunContext& context, const std::string& strStatus, int iStatus, COutputSet& passEnd)
{
    const std::string& strResultPath = context.m_basicParameters.m_strResultPath;
    context.m_bSummaryOnEarlyEnd = false;
    HoldStopSignals();
    std::string strReason;
    if (!WriteRunSummary(context, strResultPath, strStatus, iStatus) || !passEnd.Commit(strReason)) {
        passEnd.Abandon();
        FatalError(CannotWriteError(JoinPath(strResultPath, std::string("\\") + kRunSummaryFileName)));
    }
    CloseLogFile();
    WriteDiagnostic(EndOfRunText(context.m_facts, iStatus, iStatus != 0, strResultPath, context.m_strParameterFilePath));
    return iStatus;
}

// The summary of a run that ended early, when it had got as far as its result directory.
void SummariseEarlyEnd(CRunContext& context, int iStatus)
{
    if (!context.m_bSummaryOnEarlyEnd) {
        return;
    }
    context.m_bSummaryOnEarlyEnd = false;
    const std::string& strResultPath = context.m_settings.m_strResultPath;
    // The files of a pass end that did not complete never appear; the summary says why.
    AbandonOutputSets();
    try {
        WriteRunSummary(context, strResultPath, "failed", iStatus);
        WriteDiagnostic(EndOfRunText(context.m_facts, iStatus, false, strResultPath, context.m_strParameterFilePath));
    } catch (...) { // out of memory again: the run ends without a summary, as a killed one does
    }
}

// The run's own views for the QC report, at the end of a run that got past its input: the summary
// is written after them, so the stage counts are handed over as they are.
void WriteRunQcFilesAtEndOfRun(CRunContext& context, const std::string& strResultPath)
{
    WriteRunQcFiles(strResultPath, context.m_facts.m_stageCounts, context.m_reporter);
}

constexpr const char* kUsage = "Usage: ConstructOrvanSeparateTrainSet [--threads N] PARAMETER_FILE\n";

// A thread count: a whole number from 1 to 1024, nothing else.
bool ParseThreadNum(const char* pText, int& iThreadNum)
{
    const std::string strText(pText);
    if (strText.empty() || strText.size() > 4 || strText.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    iThreadNum = std::stoi(strText);
    return iThreadNum >= 1 && iThreadNum <= 1024;
}

// A result directory the run cannot write into, said plainly with the parameter file's line: the run's
// own message names only the log file it could not create.
std::string ResultDirectoryProblem(const CRunContext& context, const std::string& strResultPath)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(strResultPath.empty() ? "." : strResultPath, ec);
    std::string strProblem;
    if (!fs::exists(status)) {
        strProblem = "does not exist: create it first (mkdir -p '" + strResultPath + "')";
    } else if (!fs::is_directory(status)) {
        strProblem = "is not a directory";
    } else if (::access(strResultPath.empty() ? "." : strResultPath.c_str(), W_OK | X_OK) != 0) {
        strProblem = "cannot be written to (check its permissions)";
    } else {
        return "";
    }
    std::istringstream issParameters(context.m_parameterFile.Text());
    const int iLine = ParameterLine(issParameters, kResultPathKey);
    return "Error:\tThe result directory \"" + strResultPath + "\" " + strProblem + "; it is OrvanResultPath in " +
           context.m_strParameterFilePath + (iLine > 0 ? " line " + std::to_string(iLine) : std::string()) +
           ", where the run writes Log.txt and every result.\n";
}

// The phases in their order; an error a stage throws leaves here with the context still whole.
int RunPhases(CRunContext& context, const std::string& strParameterFilePath)
{
    InitializeRun(context, strParameterFilePath);
    RunInputPhase(context);
    const std::string strResultPath = context.m_basicParameters.m_strResultPath;
    if (!RunCleavagePhase(context)) {
        // No trained cleavage model: the cleavage training set is the result of this run.
        COutputSet passEnd(strResultPath);
        WriteRunQcFilesAtEndOfRun(context, strResultPath);
        return FinishRun(context, "cleavage training set only", ExitCode(EExitStatus::Stopped), passEnd);
    }
    RunDetectabilityPhase(context);
    COutputSet passEnd(strResultPath);
    WriteRunQcFilesAtEndOfRun(context, strResultPath);
    WriteDiagnostic(ModelSizeWarning(kCleavageModelFileName, OutputPath(strResultPath, EOutputFile::CleavageTrainSet)));
    return FinishRun(context, "completed", ExitCode(EExitStatus::Completed), passEnd);
}

} // namespace

int RunPipeline(const std::string& strParameterFilePath, int iThreadNum)
{
    // The driver owns the run context, with every record list of the run; the phases change it in place.
    CRunContext context;
    context.m_iThreadNum = iThreadNum;
    try {
        try {
            return RunPhases(context, strParameterFilePath);
        } catch (const CError& error) {
            FatalError(error);
        } catch (const std::bad_alloc&) {
            FatalOutOfMemory();
        }
    } catch (const CProcessEnd& end) {
        // Every early end, reported already: its summary is written while the context lives.
        SummariseEarlyEnd(context, end.m_iStatus);
        throw;
    }
}

int RunProgram(int argc, char** argv)
{
    if (argc < 2) {
        WriteConsole("Usage: ConstructOrvanSeparateTrainSet PARAMETER_FILE\n");
        return ExitCode(EExitStatus::InputError);
    }
    if (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0) {
        WriteConsole(VersionText("ConstructOrvanSeparateTrainSet") + "\n");
        return ExitCode(EExitStatus::Completed);
    }
    if (std::strcmp(argv[1], "--list-parameters") == 0) {
        WriteConsole(ParameterKeyList());
        return ExitCode(EExitStatus::Completed);
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        WriteConsole("Usage: ConstructOrvanSeparateTrainSet PARAMETER_FILE\n"
                     "       ConstructOrvanSeparateTrainSet --threads N PARAMETER_FILE\n"
                     "\n"
                     "Builds the training set of a trypsin cleavage model from one protein identification\n"
                     "run and, when a trained model CleavageModel.mat is in the result directory, the\n"
                     "training and test sets of a peptide detectability model. All settings come from\n"
                     "the parameter file; every output goes to its OrvanResultPath directory.\n"
                     "\n"
                     "--threads N  worker threads that compute the feature rows (default: every core\n"
                     "             the process may use); the output does not depend on it.\n"
                     "--list-parameters  the keys of the parameter file, one a line, each followed by a\n"
                     "             TAB and its default (\"required\" when the run needs it).\n"
                     "-h, --help   this help; -V, --version  the program's name and version.\n");
        return ExitCode(EExitStatus::Completed);
    }
    // "--threads N" before the parameter file sets the worker threads of the feature rows; the
    // default is every core the process may run on. The output is the same for any count.
    int iThreadNum = AvailableCoreNum();
    int iFirst = 1;
    if (std::strcmp(argv[1], "--threads") == 0) {
        if (argc < 4 || !ParseThreadNum(argv[2], iThreadNum)) {
            WriteConsole(kUsage);
            if (argc >= 3 && !ParseThreadNum(argv[2], iThreadNum)) {
                WriteDiagnostic(std::string("Error:\t--threads ") + argv[2] +
                                ": the thread count must be a whole number from 1 to 1024.\n");
            } else {
                WriteDiagnostic("Error:\t--threads N must be followed by the parameter file.\n");
            }
            return ExitCode(EExitStatus::InputError);
        }
        iFirst = 3;
    }
    // An option the program does not have reads as a parameter file that cannot be opened; the
    // run ends as it must, and standard error says what the user may have meant.
    std::error_code ec;
    if (argv[iFirst][0] == '-' && !std::filesystem::exists(argv[iFirst], ec)) {
        WriteDiagnostic(std::string("Note:\t") + argv[iFirst] +
                        " is no option of this program, and no file: its options are --threads N before the "
                        "parameter file, --help, --version and --list-parameters.\n");
    }
    InstallStopSignalHandlers();
    try {
        try {
            return RunPipeline(argv[iFirst], iThreadNum);
        } catch (const std::bad_alloc&) {
            FatalOutOfMemory();
        }
    } catch (const CProcessEnd& end) {
        // Every early end of the run arrives here, reported and summarised: what its writers left
        // is removed, and the run's status is the program's.
        RemoveTemporaryFiles();
        CloseLogFile();
        return end.m_iStatus;
    }
}

void InitializeRun(CRunContext& context, const std::string& strParameterFilePath)
{
    context.m_strParameterFilePath = strParameterFilePath;
    context.m_parameterFile.Read(strParameterFilePath);
    context.m_settings = ParseRunSettings(context.m_parameterFile);
    // Slips in the parameter file that the reader passes over in silence, on standard error.
    std::istringstream issParameters(context.m_parameterFile.Text());
    for (const std::string& strWarning : CheckParameterStream(issParameters, strParameterFilePath)) {
        WriteDiagnostic(strWarning);
    }
    // Before anything is written: clear what a run that died left behind, and make every early end
    // from here on leave a summary that says the run failed (when the directory can take it).
    if (context.m_settings.m_bHasResultPath) {
        const std::string strResultPath = context.m_settings.m_strResultPath;
        // One run per result directory: a second one started on it ends here, before it clears or
        // opens anything there (the log included).
        const std::string strRefusal = LockOutputFolder(strResultPath);
        if (!strRefusal.empty()) {
            throw CError::ConsoleOnly(strRefusal, EExitStatus::InputError);
        }
        WriteDiagnostic(ResultDirectoryProblem(context, strResultPath));
        RemoveLeftoverFiles(strResultPath);
        context.m_bSummaryOnEarlyEnd = true;
    }
    StartRun(context.m_settings, context.m_basicParameters, context.m_reporter);
}

long long NowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void ReportPhaseTime(const std::string& strLabel, long long iStartMilliseconds, const std::string& strEnding)
{
    const int iSeconds = static_cast<int>(NowMilliseconds() - iStartMilliseconds) / 1000;
    Report(strLabel + std::to_string(iSeconds) + strEnding, strLabel + DoubleToString(iSeconds) + strEnding);
}
