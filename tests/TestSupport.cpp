/*
 * Gives tests scratch directories, whole-file reading and writing, captured console and log text,
 * and ways to turn a thrown error into a text or status to compare. The classes change something
 * outside themselves (the disk, the output streams, the current directory) and their destructors
 * clean up after it, so an object's scope bounds the effect.
 */
#include "tests/TestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "common/Error.h"

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

CTempDir::CTempDir()
{
    static std::atomic<int> s_iCounter{0};
    const char* pBase = std::getenv("ORVAN_TEST_TMP");
    fs::path base = pBase != nullptr ? fs::path(pBase) : fs::temp_directory_path() / "orvan-tests";
    fs::create_directories(base);
    // The process id keeps parallel test processes apart, the counter the directories within one:
    // t4711-0, then t4711-1. Process ids recur, so a leftover of the same name is removed first.
    m_path = base / ("t" + std::to_string(::getpid()) + "-" + std::to_string(s_iCounter++));
    fs::remove_all(m_path);
    fs::create_directories(m_path);
}

CTempDir::~CTempDir()
{
    std::error_code ec;
    // A test may have taken rights from this directory, which would stop the removal. The error
    // codes keep the destructor from throwing.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

std::string ReadFile(const std::string& strPath)
{
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream ifs(strPath, std::ios::binary);
    std::ostringstream oss;
    oss << ifs.rdbuf();
    return oss.str();
}

CParameterFile ReadParameters(const std::string& strPath)
{
    CParameterFile parameterFile;
    parameterFile.Read(strPath);
    return parameterFile;
}

CRunSettings ReadRunSettings(const std::string& strPath)
{
    return ParseRunSettings(ReadParameters(strPath));
}

void WriteFile(const std::string& strPath, const std::string& strText)
{
    std::ofstream ofs(strPath, std::ios::binary | std::ios::trunc);
    ofs << strText;
}

CCapture::CCapture()
{
    m_pOldCout = std::cout.rdbuf(m_ossConsole.rdbuf());
    AttachLogStream(&m_ossLog);
}

CCapture::~CCapture()
{
    std::cout.rdbuf(m_pOldCout);
    AttachLogStream(nullptr);
}

std::string ThrownReason(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const CError& error) {
        return error.what();
    }
    // Here a missing error fails the test, while RefusalOf answers it with an empty string.
    ADD_FAILURE() << "no CError was thrown";
    return std::string();
}

std::string RefusalOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const CError& error) {
        return error.what();
    }
    return std::string();
}

int StatusOf(const std::function<void()>& fn)
{
    int iStatus = kNoEnd;
    try {
        // Library code throws its errors; the program reports them as the run's end, as here.
        try {
            fn();
        } catch (const CError& error) {
            // What this throws leaves the inner try and reaches the outer handlers, where a
            // CProcessEnd yields the status.
            FatalError(error);
        }
    } catch (const CProcessEnd& end) {
        iStatus = end.m_iStatus;
    } catch (const CError& error) {
        // A stage that throws is reported as the run reports it, with the same text and status.
        iStatus = StatusOf([&] { FatalError(error); });
    }
    return iStatus;
}

CInDirectory::CInDirectory(const std::string& strDir)
{
    std::error_code ec;
    m_oldPath = fs::current_path(ec);
    m_bOk = !ec;
    if (m_bOk) {
        fs::current_path(strDir, ec);
        m_bOk = !ec;
    }
}

CInDirectory::~CInDirectory()
{
    // After a failed change there is nothing to undo. A failed return is recorded as a test
    // failure, not thrown from the destructor.
    if (m_bOk) {
        std::error_code ec;
        fs::current_path(m_oldPath, ec);
        EXPECT_FALSE(ec) << ec.message();
    }
}

std::string SourcePath(const std::string& strRelative)
{
    return std::string(ORVAN_SOURCE_DIR) + "/" + strRelative;
}

} // namespace testsupport
