#pragma once
// How a stage tells what it is doing while it works. A stage holds no console or log of its own: it
// hands each line to the reporter it is given, and the program that runs it (the run's driver, a tool,
// a test) decides where the lines go. The run's reporter sends them to the console and the run log in
// the order the stage reaches them; a block of rows computed on a worker thread records them until the
// block's turn to be written comes.
#include <string>
#include <vector>

class CRunReporter {
public:
    virtual ~CRunReporter() = default;
    // One reported line: the console text, then the log text.
    virtual void Report(const std::string& strConsole, const std::string& strLog) = 0;
    void Report(const std::string& strText) { Report(strText, strText); }
    // Console text that the log does not keep.
    virtual void Console(const std::string& strText) = 0;
    // Log text that the console does not show.
    virtual void Log(const std::string& strText) = 0;
    // A note on standard error (advice, timings, warnings that the run's console text does not hold).
    virtual void Diagnostic(const std::string& strText) = 0;
    // Whether the lines go to a run log (the run, and a tool that reuses the run's stages): a file
    // that cannot be written is then an error of the run. Without one (a tool working on a finished
    // run), a view for the QC report that cannot be written is only left out of the report.
    virtual bool KeepsRunLog() const { return false; }
};

// The run's own console and log (common/Report.h). A tool that keeps no run log says so when it
// makes its reporter.
class CConsoleLogReporter : public CRunReporter {
public:
    enum class ELog { Run, None };
    explicit CConsoleLogReporter(ELog eLog = ELog::Run) : m_eLog(eLog) {}
    using CRunReporter::Report;
    void Report(const std::string& strConsole, const std::string& strLog) override;
    void Console(const std::string& strText) override;
    void Log(const std::string& strText) override;
    void Diagnostic(const std::string& strText) override;
    bool KeepsRunLog() const override { return m_eLog == ELog::Run; }

private:
    ELog m_eLog;
};

// Lines nobody reads: a stage run again for its values only.
class CNullReporter : public CRunReporter {
public:
    using CRunReporter::Report;
    void Report(const std::string&, const std::string&) override {}
    void Console(const std::string&) override {}
    void Log(const std::string&) override {}
    void Diagnostic(const std::string&) override {}
};

// A stage run again for its values by another program: its console and log text are the run's, not
// this program's, and are dropped; its standard-error notes and the error lines of its console (which
// the run, too, repeats on standard error) pass on to the target.
class CStandardErrorOnlyReporter : public CRunReporter {
public:
    explicit CStandardErrorOnlyReporter(CRunReporter& target) : m_target(target) {}
    using CRunReporter::Report;
    void Report(const std::string& strConsole, const std::string&) override { PassErrorLines(strConsole); }
    void Console(const std::string& strText) override { PassErrorLines(strText); }
    void Log(const std::string&) override {}
    void Diagnostic(const std::string& strText) override { m_target.Diagnostic(strText); }
    bool KeepsRunLog() const override { return m_target.KeepsRunLog(); }

private:
    void PassErrorLines(const std::string& strText);
    CRunReporter& m_target;
};

// Lines kept in their order, to be handed on later (or read by a test).
class CRecordingReporter : public CRunReporter {
public:
    enum class EKind { Report, Console, Log, Diagnostic };
    struct CLine {
        EKind m_eKind;
        std::string m_strConsole; // the text of Console and Diagnostic lines too
        std::string m_strLog;     // the text of Log lines too
    };

    using CRunReporter::Report;
    void Report(const std::string& strConsole, const std::string& strLog) override;
    void Console(const std::string& strText) override;
    void Log(const std::string& strText) override;
    void Diagnostic(const std::string& strText) override;

    // Gives every kept line, in order, to the target and forgets them.
    void Emit(CRunReporter& target);
    void Clear() { m_vLines.clear(); }
    bool Empty() const { return m_vLines.empty(); }
    const std::vector<CLine>& Lines() const { return m_vLines; }
    // The console text of the kept lines (Report and Console), joined; the log text likewise.
    std::string ConsoleText() const;
    std::string LogText() const;
    std::string DiagnosticText() const;

private:
    // The text of the lines of one kind, with the Report lines' console or log text for Console and Log.
    std::string JoinedText(EKind eKind, std::string CLine::*pText) const;
    std::vector<CLine> m_vLines;
};
