#pragma once
// How a stage of the run tells what it is doing while it works: each line goes to the console, and
// the lines the run keeps to the log, in the order the stage reaches them. The stage holds no console
// or log of its own; the program that runs it (the run's driver, a tool) decides where lines go.
#include <string>

class CRunReporter {
public:
    virtual ~CRunReporter() = default;
    // One reported line: the console text, then the log text.
    virtual void Report(const std::string& strConsole, const std::string& strLog) = 0;
    void Report(const std::string& strText) { Report(strText, strText); }
    // Console text that the log does not keep.
    virtual void Console(const std::string& strText) = 0;
};

// The run's own console and log (common/Report.h).
class CConsoleLogReporter : public CRunReporter {
public:
    using CRunReporter::Report;
    void Report(const std::string& strConsole, const std::string& strLog) override;
    void Console(const std::string& strText) override;
};
