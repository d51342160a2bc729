#pragma once
// The one error type of the program's library code. A stage that cannot go on throws a CError with the
// text the console shows, the text the run log keeps (the two differ for some of the run's messages)
// and the exit status; only app/ and each tool's main report it and end the process. Tests and fuzz
// targets catch it like any other exception.
#include <stdexcept>
#include <string>

#include "common/ExitStatus.h"

class CError : public std::runtime_error {
public:
    // One text for the console and the log.
    explicit CError(const std::string& strText, EExitStatus eStatus = EExitStatus::InputError)
        : CError(strText, strText, eStatus)
    {
    }
    CError(const std::string& strConsole, const std::string& strLog, EExitStatus eStatus)
        : std::runtime_error(strConsole), m_strConsole(strConsole), m_strLog(strLog), m_eStatus(eStatus)
    {
    }
    // An error found before the run log exists: the console alone reports it.
    static CError ConsoleOnly(const std::string& strConsole, EExitStatus eStatus)
    {
        CError error(strConsole, strConsole, eStatus);
        error.m_bConsoleOnly = true;
        return error;
    }

    const std::string& ConsoleText() const { return m_strConsole; }
    const std::string& LogText() const { return m_strLog; }
    EExitStatus Status() const { return m_eStatus; }
    bool IsConsoleOnly() const { return m_bConsoleOnly; }

private:
    std::string m_strConsole;
    std::string m_strLog;
    EExitStatus m_eStatus;
    bool m_bConsoleOnly = false;
};
