#include "common/ToolMain.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "common/Error.h"
#include "common/NullBuffer.h"
#include "common/Report.h"
#include "common/TemporaryFiles.h"

namespace {

// write(2) straight away: after a failed allocation a stream may need memory it cannot get.
void WriteError(const char* pText)
{
    const ssize_t iIgnored = ::write(STDERR_FILENO, pText, std::strlen(pText));
    (void)iIgnored;
}

// An error's text as one line end or more: a text without its last line end still ends its line.
void WriteErrorText(const std::string& strText)
{
    WriteError(strText.c_str());
    if (!strText.empty() && strText.back() != '\n') {
        WriteError("\n");
    }
}

// The signal texts live as long as the process: the handler may run at any moment, also while
// the process ends and destroys its globals, so they are never freed.
std::string& g_strInterruptText = *new std::string;
std::string& g_strTerminateText = *new std::string;

} // namespace

namespace {

// The frame of both kinds of tool; bRunLog for a tool whose reused stages report into the quiet log.
int RunToolFrame(const char* pToolName, int argc, char** argv, int (*fnMain)(int, char**), bool bRunLog)
{
    g_strInterruptText = std::string("Interrupted (SIGINT): ") + pToolName + " stops; its unfinished files are removed.\n";
    g_strTerminateText = std::string("Terminated (SIGTERM): ") + pToolName + " stops; its unfinished files are removed.\n";
    InstallStopSignalRemoval(g_strInterruptText.c_str(), g_strTerminateText.c_str());
    try {
        const int iStatus = fnMain(argc, argv);
        // What a tool prints on standard output is a result too (figures, a table): a full disk or a
        // closed pipe must not pass as success.
        std::cout.flush();
        if (iStatus == 0 && (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) {
            WriteError("Error:\tCannot write standard output (a full disk or a closed pipe).\n");
            return 1;
        }
        return iStatus;
    } catch (const CError& error) {
        // A stage of the run that a tool reuses reports its error as the run does, into the log the
        // quiet frame gives it. The tool's own input errors, and any error of a tool without a log
        // (where the run's report would end on the missing log), go to standard error.
        if (!error.IsToolInput() && bRunLog) {
            try {
                FatalError(error);
            } catch (const CProcessEnd& end) {
                RemoveTemporaryFiles();
                return end.m_iStatus;
            }
        }
        WriteErrorText(error.ConsoleText().empty() ? error.StandardErrorText() : error.ConsoleText());
        RemoveTemporaryFiles();
        return ExitCode(error.Status());
    } catch (const CProcessEnd& end) {
        // A stage of the run, or the tool, ended it as the run ends: reported already.
        RemoveTemporaryFiles();
        return end.m_iStatus;
    } catch (const std::bad_alloc&) {
        WriteError("Error:\tOut of memory.\n");
    } catch (const std::system_error& e) {
        // A thread that cannot be started under a memory limit is memory that ran out, not an input error.
        if (e.code() == std::errc::resource_unavailable_try_again || e.code() == std::errc::not_enough_memory) {
            WriteError("Error:\tOut of memory.\n");
        } else {
            WriteError("Error:\t");
            WriteError(e.what());
            WriteError("\n");
            RemoveTemporaryFiles();
            return 1;
        }
    } catch (const std::length_error&) {
        WriteError("Error:\tOut of memory: a size beyond what memory can hold was asked for.\n");
    } catch (const std::exception& e) {
        WriteError("Error:\t");
        WriteError(e.what());
        WriteError("\n");
        RemoveTemporaryFiles();
        return 1;
    }
    // The objects that wrote the files are gone with the stack; what they left is removed here.
    RemoveTemporaryFiles();
    return 255;
}

std::ostream* g_pStandardOutput = &std::cout;

} // namespace

int RunToolMain(const char* pToolName, int argc, char** argv, int (*fnMain)(int, char**))
{
    return RunToolFrame(pToolName, argc, argv, fnMain, false);
}

std::ostream& ToolStandardOutput()
{
    return *g_pStandardOutput;
}

int RunQuietToolMain(const char* pToolName, int argc, char** argv, int (*fnMain)(int, char**))
{
    static CNullBuffer s_nullBuffer;
    static std::ostream s_osNullLog(&s_nullBuffer);
    static std::ostream s_osStandardOutput(std::cout.rdbuf());
    g_pStandardOutput = &s_osStandardOutput;
    std::cout.rdbuf(std::cerr.rdbuf());
    AttachLogStream(&s_osNullLog);
    return RunToolFrame(pToolName, argc, argv, fnMain, true);
}
