#pragma once
// Helpers shared by the tests: temporary directories, captured console and log, running the built
// program, and catching the process end of a fatal condition.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "common/Report.h"
#include "settings/ParameterFile.h"
#include "settings/RunSettings.h"

namespace testsupport {

// A fresh directory under the build tree (or /tmp), removed when the object goes away.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    const std::filesystem::path& Path() const { return m_path; }
    std::string Str() const { return m_path.string(); }
    std::string File(const std::string& strName) const { return (m_path / strName).string(); }

private:
    std::filesystem::path m_path;
};

std::string ReadFile(const std::string& strPath);
// The parameter file at strPath, read as the run reads it at start-up.
CParameterFile ReadParameters(const std::string& strPath);
// The run's settings parsed from the parameter file at strPath, as the run parses them at start-up.
CRunSettings ReadRunSettings(const std::string& strPath);
void WriteFile(const std::string& strPath, const std::string& strText);

// Captures standard output and gives the stages a log of their own while it lives.
class CCapture {
public:
    CCapture();
    ~CCapture();
    std::string Console() const { return m_ossConsole.str(); }
    std::string Log() const { return m_ossLog.str(); }

private:
    std::ostringstream m_ossConsole;
    std::ostringstream m_ossLog;
    std::streambuf* m_pOldCout;
};

// Switches the working directory to strDir while it lives (Ok() tells whether it could), then back.
class CInDirectory {
public:
    explicit CInDirectory(const std::string& strDir);
    ~CInDirectory();
    bool Ok() const { return m_bOk; }

private:
    std::filesystem::path m_oldPath;
    bool m_bOk = false;
};

// Runs fn with fatal conditions throwing, and returns the status it ended the process with, or the
// sentinel 12345 when it returned. A CError that fn throws is reported first, as the run reports it
// (console, log, status). The earlier mode of the fatal exit is restored afterwards.
constexpr int kNoEnd = 12345;
int StatusOf(const std::function<void()>& fn);

// The reason (what()) of the CError that fn throws; a test failure, and an empty text, when it throws
// none.
std::string ThrownReason(const std::function<void()>& fn);
// The same where fn may also succeed: the reason a reader gives for refusing its input, "" when it
// reads it.
std::string RefusalOf(const std::function<void()>& fn);

std::string SourcePath(const std::string& strRelative);

} // namespace testsupport
