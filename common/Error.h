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
    {}
    CError(const std::string& strConsole, const std::string& strLog, EExitStatus eStatus)
        : std::runtime_error(strConsole), m_strConsole(strConsole), m_strLog(strLog), m_eStatus(eStatus)
    {}
    // An error found before the run log exists: the console alone reports it.
    static CError ConsoleOnly(const std::string& strConsole, EExitStatus eStatus)
    {
        CError error(strConsole, strConsole, eStatus);
        error.m_bConsoleOnly = true;
        return error;
    }
    // An error the run's console and log say nothing of: a note on standard error alone tells the
    // user why the run ended, and the log is closed as it stands.
    static CError StandardErrorOnly(const std::string& strNote, EExitStatus eStatus)
    {
        CError error(strNote, std::string(), eStatus);
        error.m_bStandardErrorOnly = true;
        return error;
    }

    // An error of a tool's own input (a table, a rule, a file of masses): what() is the bare reason,
    // which names the file and line where one applies; the tool reports it as "Error:\t<reason>".
    // The cleavage model's file and predictor, the trainer's files and the detectability tools' inputs
    // report their faults so; a caller that adds its own words takes the reason from what().
    static CError ToolInput(const std::string& strReason, EExitStatus eStatus = EExitStatus::InputError)
    {
        return CError(CBareReason{}, strReason, "Error:\t" + strReason + "\n", eStatus);
    }

    const std::string& ConsoleText() const { return m_strConsole; }
    const std::string& LogText() const { return m_strLog; }
    EExitStatus Status() const { return m_eStatus; }
    bool IsConsoleOnly() const { return m_bConsoleOnly; }
    bool IsStandardErrorOnly() const { return m_bStandardErrorOnly; }
    bool IsToolInput() const { return m_bToolInput; }

private:
    // what() is the bare reason; the console and log text carry the "Error:" tag and the line end.
    struct CBareReason {};
    CError(CBareReason, const std::string& strReason, const std::string& strText, EExitStatus eStatus)
        : std::runtime_error(strReason), m_strConsole(strText), m_strLog(strText), m_eStatus(eStatus), m_bToolInput(true)
    {}

    std::string m_strConsole;
    std::string m_strLog;
    EExitStatus m_eStatus;
    bool m_bConsoleOnly = false;
    bool m_bStandardErrorOnly = false;
    bool m_bToolInput = false;
};
