/*
 * Carries reported lines to the process's own console, log and standard error, passes on just the
 * error lines, or holds them in memory. The recorder appends in call order, and Emit replays each
 * line through the method of the same kind on another reporter. The joined texts leave the lines
 * in place, so they must be read before Emit empties the list.
 */
#include "common/RunReporter.h"

#include "common/Report.h"

// The leading :: picks the free function; the bare name would find this method and recurse without
// end.
void CConsoleLogReporter::Report(const std::string& strConsole, const std::string& strLog)
{
    ::Report(strConsole, strLog);
}

void CConsoleLogReporter::Console(const std::string& strText)
{
    WriteConsole(strText);
}

void CConsoleLogReporter::Log(const std::string& strText)
{
    WriteLog(strText);
}

void CConsoleLogReporter::Diagnostic(const std::string& strText)
{
    WriteDiagnostic(strText);
}

void CStandardErrorOnlyReporter::PassErrorLines(const std::string& strText)
{
    for (size_t iPos = 0; iPos < strText.size();) {
        const size_t iEnd = strText.find('\n', iPos);
        // The line feed stays with its line; a last line without one runs to the end of the text.
        // In "Rows\nError:\tx\n" the second piece starts at 5 and is passed on whole.
        const size_t iStop = iEnd == std::string::npos ? strText.size() : iEnd + 1;
        if (strText.compare(iPos, 6, "Error:") == 0 || strText.compare(iPos, 11, "Error when ") == 0) {
            m_target.Diagnostic(strText.substr(iPos, iStop - iPos));
        }
        iPos = iStop;
    }
}

void CRecordingReporter::Report(const std::string& strConsole, const std::string& strLog)
{
    m_vLines.push_back({EKind::Report, strConsole, strLog});
}

void CRecordingReporter::Console(const std::string& strText)
{
    m_vLines.push_back({EKind::Console, strText, std::string()});
}

void CRecordingReporter::Log(const std::string& strText)
{
    m_vLines.push_back({EKind::Log, std::string(), strText});
}

void CRecordingReporter::Diagnostic(const std::string& strText)
{
    m_vLines.push_back({EKind::Diagnostic, strText, std::string()});
}

void CRecordingReporter::Emit(CRunReporter& target)
{
    // The target must not be this recorder: its push_back would grow m_vLines under the loop.
    for (const CLine& line : m_vLines) {
        switch (line.m_eKind) {
        case EKind::Report:
            target.Report(line.m_strConsole, line.m_strLog);
            break;
        case EKind::Console:
            target.Console(line.m_strConsole);
            break;
        case EKind::Log:
            target.Log(line.m_strLog);
            break;
        case EKind::Diagnostic:
            target.Diagnostic(line.m_strConsole);
            break;
        }
    }
    m_vLines.clear();
}

std::string CRecordingReporter::JoinedText(EKind eKind, std::string CLine::*pText) const
{
    std::string strText;
    for (const CLine& line : m_vLines) {
        // A Report line holds both texts, so it joins either one. It is kept out of Diagnostic,
        // which reads m_strConsole too.
        if (line.m_eKind == eKind || (line.m_eKind == EKind::Report && eKind != EKind::Diagnostic)) {
            strText += line.*pText;
        }
    }
    return strText;
}

std::string CRecordingReporter::ConsoleText() const
{
    return JoinedText(EKind::Console, &CLine::m_strConsole);
}

std::string CRecordingReporter::LogText() const
{
    return JoinedText(EKind::Log, &CLine::m_strLog);
}

std::string CRecordingReporter::DiagnosticText() const
{
    return JoinedText(EKind::Diagnostic, &CLine::m_strConsole);
}
