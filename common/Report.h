#pragma once
// Console and run-log reporting, and the one way a run ends early.
//
// Every reported condition goes first to the console (standard output, flushed at each line end),
// then to the run log. Errors carry "Error:\t", warnings "Warning:\t"; every console line that reports an
// error ("Error:" or "Error when ...") is also written to standard error.
#include <fstream>
#include <string>
#include <string_view>

#include "common/ExitStatus.h"

// The run log, open from start-up until the driver (or a fatal condition) closes it. It stays one
// stream of the process: a fatal condition on any thread, out of memory included, must reach it.
bool OpenLogFile(const std::string& strPath);
// Tests may send the log to a stream of their own; nullptr returns to the run log file.
void AttachLogStream(std::ostream* pStream);
// Appends the message to the log unchanged and flushes it, so that a run that is killed or ends on a
// fault keeps every line it wrote. Ends the run with status -4 when no log is open.
void WriteLog(std::string_view strMessage);
void CloseLogFile();
bool IsLogOpen();

// Writes text to standard output and flushes it when it holds a line end.
void WriteConsole(std::string_view strText);
// Writes text to standard error (sub-step timings and other notes the run's console text does not hold).
void WriteDiagnostic(std::string_view strText);

// One reported condition: the console text, then the log text.
void Report(const std::string& strConsole, const std::string& strLog);
// The same text to both.
void Report(const std::string& strText);

// A fatal condition: console text, log text (when a log is open), log closed, the run ended.
[[noreturn]] void Fatal(const std::string& strConsole, const std::string& strLog, EExitStatus eStatus);
[[noreturn]] void Fatal(const std::string& strText, EExitStatus eStatus);
// A fatal condition that the log does not see (before the log exists).
[[noreturn]] void FatalConsoleOnly(const std::string& strConsole, EExitStatus eStatus);

// Every early end of a run passes here: EndProcess removes the result files still being written
// and throws CProcessEnd, which the program's main (the run's driver, the frame of each tool, a
// test, a fuzz target) catches to write what a failed run leaves (the run's summary) and return the
// status.
struct CProcessEnd {
    int m_iStatus;
};
[[noreturn]] void EndProcess(EExitStatus eStatus);

// Out of memory anywhere: the run's own message, status -1.
[[noreturn]] void FatalOutOfMemory();

// Throws std::bad_alloc for memory that a C library could not get. The throw itself needs a little
// memory (the exception object), which a process at its limit may not have: a small reserve, set
// aside when the program starts, is given back first. operator new takes the same way when it fails.
[[noreturn]] void ThrowOutOfMemory();

class CError;
// Reports an error thrown by library code as the run reports its own: the console text, the log text
// (unless the error came before the log), then the end of the run with the error's status (EndProcess).
[[noreturn]] void FatalError(const CError& error);
