#pragma once
// The result files being written right now, each under its temporary name. A run that ends early
// (a fatal condition, SIGINT, SIGTERM) removes them so that nothing half-written stays behind; only
// a file that was completed and closed without error is renamed to its final name.
//
// The list is kept in a fixed table of plain pointers so that a signal handler may walk it: the
// removal uses nothing but unlink(), which is safe to call there.

#include <signal.h>

#include <string>
#include <utility>

// The suffix of a file under construction: NAME.part becomes NAME once it is complete.
inline constexpr const char* kTemporarySuffix = ".part";

// pPath must stay valid until ForgetTemporaryFile(pPath). Returns false when the table is full
// (the file is then simply not removed on an early end).
bool RememberTemporaryFile(const char* pPath);
void ForgetTemporaryFile(const char* pPath);
// Remembers a temporary file for as long as it lives, for writers that do not go through COutputFile
// (a library that writes its own file under a name given to it).
class CRememberedTemporaryFile {
public:
    explicit CRememberedTemporaryFile(std::string strPath) : m_strPath(std::move(strPath))
    {
        RememberTemporaryFile(m_strPath.c_str());
    }
    ~CRememberedTemporaryFile() { ForgetTemporaryFile(m_strPath.c_str()); }
    CRememberedTemporaryFile(const CRememberedTemporaryFile&) = delete;
    CRememberedTemporaryFile& operator=(const CRememberedTemporaryFile&) = delete;

private:
    std::string m_strPath;
};

// Holds SIGINT and SIGTERM back in this thread while it lives (and restores the earlier mask), for
// steps a stop must not cut in two: a temporary file created and remembered, the moves of an output
// set. A stop signal that another thread takes meanwhile waits in the handler until every such
// step of the process has ended, so that a file created in one is always removed; a thread that
// would begin such a step once the stop has begun waits for the process to end instead.
class CStopSignalsHeld {
public:
    CStopSignalsHeld();
    ~CStopSignalsHeld();
    CStopSignalsHeld(const CStopSignalsHeld&) = delete;
    CStopSignalsHeld& operator=(const CStopSignalsHeld&) = delete;

private:
    sigset_t m_previous;
};

// Unlinks every remembered file. Safe inside a signal handler; the table itself is left as it is.
void RemoveTemporaryFiles();

// SIGINT and SIGTERM: the matching text on standard error, every remembered file removed, and the
// process ended with status 128 + signal number (130, 143). The texts must outlive the process.
void InstallStopSignalRemoval(const char* pInterruptText, const char* pTerminateText);
