#include "common/RunReporter.h"

#include "common/Report.h"

void CConsoleLogReporter::Report(const std::string& strConsole, const std::string& strLog)
{
    ::Report(strConsole, strLog);
}

void CConsoleLogReporter::Console(const std::string& strText)
{
    WriteConsole(strText);
}
