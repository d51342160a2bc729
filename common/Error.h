#pragma once
// The one error type of the program's library code. A stage that cannot go on throws a CError with the
// text the console shows, the text the run log keeps (the two differ for some of the run's messages)
// and the exit status; only app/ and each tool's main report it and end the process. Tests and fuzz
// targets catch it like any other exception.
#include <stdexcept>
#include <string>

#include "common/ExitStatus.h"

// Which of the texts are set decides where the error is shown, and that is decided where it is
// reported (FatalError in common/Report.h, RunToolMain in common/ToolMain.h), not where it is thrown:
// a console and a log text go to both (an error before the log exists has no log text and stays on
// the console); an error with a standard-error note alone leaves the console and the log as they
// stand. A tool, which has no console of the run, writes the console text, or else the note, on
// standard error.
class CError : public std::runtime_error {
public:
    // One text for the console and the log.
    explicit CError(const std::string& strText, EExitStatus eStatus = EExitStatus::InputError)
        : CError(strText, strText, eStatus)
    {}
    CError(const std::string& strConsole, const std::string& strLog, EExitStatus eStatus)
        : CError(CTexts{strConsole, strConsole, strLog, std::string()}, eStatus, false)
    {}
    // An error found before the run log exists: the console alone says it, the log keeps nothing.
    static CError ConsoleOnly(const std::string& strConsole, EExitStatus eStatus)
    {
        return CError(CTexts{strConsole, strConsole, std::string(), std::string()}, eStatus, false);
    }
    // An error the run's console and log say nothing of: a note on standard error alone tells the
    // user why the run ended, and the log is closed as it stands.
    static CError StandardErrorOnly(const std::string& strNote, EExitStatus eStatus)
    {
        return CError(CTexts{strNote, std::string(), std::string(), strNote}, eStatus, false);
    }

    // An error of a tool's own input (a table, a rule, a file of masses): what() is the bare reason,
    // which names the file and line where one applies; the texts are "Error:\t<reason>".
    // The cleavage model's file and predictor, the trainer's files and the detectability tools' inputs
    // report their faults so; a caller that adds its own words takes the reason from what(). A tool
    // shows it on standard error even when it keeps a run's log for the stages it reuses.
    static CError ToolInput(const std::string& strReason, EExitStatus eStatus = EExitStatus::InputError)
    {
        const std::string strText = "Error:\t" + strReason + "\n";
        return CError(CTexts{strReason, strText, strText, std::string()}, eStatus, true);
    }

    const std::string& ConsoleText() const { return m_strConsole; }
    const std::string& LogText() const { return m_strLog; }
    const std::string& StandardErrorText() const { return m_strStandardError; }
    EExitStatus Status() const { return m_eStatus; }
    // The error is a fault of a tool's own input rather than of a stage of the run.
    bool IsToolInput() const { return m_bToolInput; }

private:
    struct CTexts {
        std::string m_strReason; // what()
        std::string m_strConsole;
        std::string m_strLog;
        std::string m_strStandardError;
    };
    CError(const CTexts& texts, EExitStatus eStatus, bool bToolInput)
        : std::runtime_error(texts.m_strReason), m_strConsole(texts.m_strConsole), m_strLog(texts.m_strLog),
          m_strStandardError(texts.m_strStandardError), m_eStatus(eStatus), m_bToolInput(bToolInput)
    {}

    std::string m_strConsole;
    std::string m_strLog;
    std::string m_strStandardError;
    EExitStatus m_eStatus;
    bool m_bToolInput = false;
};

// "Cannot open <path>": how a file that cannot be opened or created is told, wherever the message has
// no wording of its own to keep (the log file, the parameter file, the design table and a few of the
// run's files keep theirs; a tool's reason may name what the file is).
inline std::string CannotOpenText(const std::string& strPath)
{
    return "Cannot open " + strPath;
}
