#include "common/Report.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>

#include "common/Error.h"
#include "common/TemporaryFiles.h"

namespace {
std::ofstream g_ofsLog;
std::ostream* g_pAttachedLog = nullptr;

// The reserve of ThrowOutOfMemory: small enough to stay inside the heap when it is freed, so that
// the exception object that follows is carved from it.
// Worker threads that run out of memory at the same moment race for it: the reserve is taken by
// one atomic exchange, so that it is given back once, never twice.
constexpr size_t kOutOfMemoryReserveSize = 64 * 1024;
std::atomic<void*> g_pOutOfMemoryReserve{nullptr};
// Set once the run's out-of-memory message has been written in full.
std::atomic<bool> g_bOutOfMemoryReported{false};
constexpr std::string_view kOutOfMemoryText = "Error:\tOut of memory.\n";

// No reserve left (it was used, or could not even be set aside at start-up): a throw could end in
// std::terminate. The message goes out with no allocation at all, and the process ends at once.
// Two threads without memory may both come here; the first one writes the message and ends the
// process, the other waits for that end.
[[noreturn]] void EndWithoutMemory()
{
    static std::atomic<bool> bEnding{false};
    if (bEnding.exchange(true)) {
        for (;;) {
            ::pause();
        }
    }
    std::fflush(stdout);
    if (g_bOutOfMemoryReported) { // the run's summary after the message found no memory either
        RemoveTemporaryFiles();
        ::_exit(255);
    }
    ssize_t iIgnored = ::write(STDOUT_FILENO, kOutOfMemoryText.data(), kOutOfMemoryText.size());
    iIgnored = ::write(STDERR_FILENO, kOutOfMemoryText.data(), kOutOfMemoryText.size());
    (void)iIgnored;
    if (g_ofsLog.is_open()) {
        g_ofsLog.clear();
        g_ofsLog.write(kOutOfMemoryText.data(), static_cast<std::streamsize>(kOutOfMemoryText.size()));
        g_ofsLog.flush();
    }
    RemoveTemporaryFiles();
    ::_exit(255); // status -1
}

void OnAllocationFailure()
{
    ThrowOutOfMemory();
}

// Set up before main: the first allocation that fails may come early.
const bool g_bOutOfMemoryReserveReady = [] {
    g_pOutOfMemoryReserve.store(std::malloc(kOutOfMemoryReserveSize));
    std::set_new_handler(OnAllocationFailure);
    return true;
}();

// Lines of the console that report an error are also written to standard error, so that a job that
// keeps only standard error (a batch or cluster job) still says why it failed. The console text itself
// is not changed. The state follows the console across calls: a line may be written in pieces.
bool g_bConsoleAtLineStart = true;
bool g_bConsoleInErrorLine = false;

bool StartsErrorLine(std::string_view strText)
{
    return strText.rfind("Error:", 0) == 0 || strText.rfind("Error when ", 0) == 0;
}

void EchoErrorLines(std::string_view strText)
{
    // A tool that sends its console to standard error has the line there already.
    if (std::cout.rdbuf() == std::cerr.rdbuf()) {
        return;
    }
    size_t iPos = 0;
    while (iPos < strText.size()) {
        if (g_bConsoleAtLineStart) {
            g_bConsoleInErrorLine = StartsErrorLine(strText.substr(iPos));
        }
        const size_t iEnd = strText.find('\n', iPos);
        const size_t iStop = iEnd == std::string_view::npos ? strText.size() : iEnd + 1;
        if (g_bConsoleInErrorLine) {
            std::cerr.write(strText.data() + iPos, static_cast<std::streamsize>(iStop - iPos));
        }
        g_bConsoleAtLineStart = iEnd != std::string_view::npos;
        iPos = iStop;
    }
}

bool HoldsErrorLine(std::string_view strText)
{
    for (size_t iPos = 0; iPos < strText.size();) {
        if (StartsErrorLine(strText.substr(iPos))) {
            return true;
        }
        const size_t iEnd = strText.find('\n', iPos);
        iPos = iEnd == std::string_view::npos ? strText.size() : iEnd + 1;
    }
    return false;
}

std::ostream* ActiveLog()
{
    if (g_pAttachedLog != nullptr) {
        return g_pAttachedLog;
    }
    return g_ofsLog.is_open() ? &g_ofsLog : nullptr;
}
} // namespace

bool OpenLogFile(const std::string& strPath)
{
    if (g_ofsLog.is_open()) {
        g_ofsLog.close();
    }
    g_ofsLog.clear();
    errno = 0;
    g_ofsLog.open(strPath, std::ios::out | std::ios::trunc);
    if (!g_ofsLog.is_open()) {
        // Opening takes memory too; without it the log is not missing, the memory is.
        if (errno == ENOMEM) {
            ThrowOutOfMemory();
        }
        WriteConsole("Error:\tCan not open or create log file:" + strPath + "\n");
        return false;
    }
    return true;
}

void AttachLogStream(std::ostream* pStream)
{
    g_pAttachedLog = pStream;
}

bool IsLogOpen()
{
    return ActiveLog() != nullptr;
}

void WriteLog(std::string_view strMessage)
{
    std::ostream* pLog = ActiveLog();
    if (pLog == nullptr) {
        WriteConsole("Please check the log file is opening.\n");
        EndProcess(EExitStatus::NoLog);
    }
    // A line lost to a passing I/O error must not silence the rest of the log.
    pLog->clear();
    pLog->write(strMessage.data(), static_cast<std::streamsize>(strMessage.size()));
    pLog->flush();
}

void CloseLogFile()
{
    if (g_pAttachedLog != nullptr) {
        g_pAttachedLog->flush();
        g_pAttachedLog = nullptr;
        return;
    }
    if (g_ofsLog.is_open()) {
        g_ofsLog.close();
    }
}

void WriteConsole(std::string_view strText)
{
    std::cout.write(strText.data(), static_cast<std::streamsize>(strText.size()));
    if (strText.find('\n') != std::string_view::npos) {
        std::cout.flush();
    }
    EchoErrorLines(strText);
}

void WriteDiagnostic(std::string_view strText)
{
    std::cerr.write(strText.data(), static_cast<std::streamsize>(strText.size()));
}

void Report(const std::string& strConsole, const std::string& strLog)
{
    WriteConsole(strConsole);
    WriteLog(strLog);
}

void Report(const std::string& strText)
{
    Report(strText, strText);
}

void Fatal(const std::string& strConsole, const std::string& strLog, EExitStatus eStatus)
{
    // Some messages carry "Error:" in the log alone; standard error gets the log's wording then.
    if (!HoldsErrorLine(strConsole) && HoldsErrorLine(strLog)) {
        WriteDiagnostic(strLog);
    }
    WriteConsole(strConsole);
    WriteLog(strLog); // with no log open this ends the process with status -4 instead
    CloseLogFile();
    EndProcess(eStatus);
}

void Fatal(const std::string& strText, EExitStatus eStatus)
{
    Fatal(strText, strText, eStatus);
}

void FatalConsoleOnly(const std::string& strConsole, EExitStatus eStatus)
{
    WriteConsole(strConsole);
    EndProcess(eStatus);
}

void EndProcess(EExitStatus eStatus)
{
    std::cout.flush();
    if (g_bConsoleInErrorLine && !g_bConsoleAtLineStart) {
        std::cerr << '\n'; // an error line without its line end still ends its line on standard error
        g_bConsoleAtLineStart = true;
    }
    // The files being written are removed before their writers are unwound: some are only
    // remembered by name (a library writes them), and forgetting them would leave them behind.
    RemoveTemporaryFiles();
    throw CProcessEnd{ExitCode(eStatus)};
}

void FatalOutOfMemory()
{
    // The message is written without taking memory: a failure while it is written would otherwise
    // end the process with no word. The console tells it, and the log when there is one (before the
    // log exists, or in a tool that has none, the console alone).
    WriteConsole(kOutOfMemoryText);
    if (IsLogOpen()) {
        WriteLog(kOutOfMemoryText);
        CloseLogFile();
    }
    g_bOutOfMemoryReported = true;
    EndProcess(EExitStatus::Stopped);
}

void ThrowOutOfMemory()
{
    void* pReserve = g_pOutOfMemoryReserve.exchange(nullptr);
    if (pReserve == nullptr) {
        EndWithoutMemory();
    }
    std::free(pReserve);
    throw std::bad_alloc();
}

void FatalError(const CError& error)
{
    if (!error.StandardErrorText().empty()) {
        WriteDiagnostic(error.StandardErrorText());
    }
    if (error.ConsoleText().empty() && error.LogText().empty()) {
        CloseLogFile();
        EndProcess(error.Status());
    }
    if (error.LogText().empty()) {
        FatalConsoleOnly(error.ConsoleText(), error.Status());
    }
    Fatal(error.ConsoleText(), error.LogText(), error.Status());
}
