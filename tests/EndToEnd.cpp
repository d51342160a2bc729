/*
 * Starts a built program as a child process and hands back its exit status and everything it
 * printed. The other runners add a fixed program path or environment settings and end in
 * RunCommand, which alone forks, waits and reads the output. The child writes into files of a
 * temporary directory, so a large output cannot block it on a full pipe, and the parent reads them
 * once the wait is over.
 */
#include "tests/EndToEnd.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace testsupport {

CRunResult RunCommand(const std::string& strProgram, const std::vector<std::string>& vArgs,
                      const std::string& strWorkingDirectory, const std::vector<std::string>& vEnvironment)
{
    CTempDir captureDir;
    const std::string strOut = captureDir.File("stdout");
    const std::string strErr = captureDir.File("stderr");
    CRunResult result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A relative program path counts from strWorkingDirectory, because execv comes after this
        // change. Status 127 stands for a failed chdir and a failed execv alike.
        if (::chdir(strWorkingDirectory.c_str()) != 0) {
            ::_exit(127);
        }
        const int iOut = ::open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int iErr = ::open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(iOut, 1);
        ::dup2(iErr, 2);
        // putenv keeps the pointer instead of copying the text, so the strings must live until
        // execv, as those of vEnvironment do. A setting replaces an inherited one of the same
        // name.
        for (const std::string& strSetting : vEnvironment) {
            ::putenv(const_cast<char*>(strSetting.c_str()));
        }
        std::vector<char*> vArgv;
        vArgv.push_back(const_cast<char*>(strProgram.c_str()));
        for (const std::string& strArg : vArgs) {
            vArgv.push_back(const_cast<char*>(strArg.c_str()));
        }
        vArgv.push_back(nullptr);
        ::execv(strProgram.c_str(), vArgv.data());
        ::_exit(127);
    }
    int iWaitStatus = 0;
    ::waitpid(pid, &iWaitStatus, 0);
    if (WIFEXITED(iWaitStatus)) {
        result.m_iStatus = WEXITSTATUS(iWaitStatus);
    } else if (WIFSIGNALED(iWaitStatus)) {
        // Signal 11 gives 1011, which no exit status (at most 255) can equal.
        result.m_iStatus = 1000 + WTERMSIG(iWaitStatus);
    }
    result.m_strStdout = ReadFile(strOut);
    result.m_strStderr = ReadFile(strErr);
    return result;
}

CRunResult RunOrvan(const std::vector<std::string>& vArgs, const std::string& strWorkingDirectory)
{
    return RunCommand(ORVAN_PROGRAM, vArgs, strWorkingDirectory);
}

CRunResult RunWithFault(const std::string& strProgram, const std::vector<std::string>& vArgs,
                        const std::string& strWorkingDirectory, const std::vector<std::string>& vFaultSettings)
{
    std::vector<std::string> vEnvironment = vFaultSettings;
    vEnvironment.push_back(std::string("LD_PRELOAD=") + ORVAN_FAULT_SHIM);
    // Under AddressSanitizer the preloaded library comes before the sanitizer's own.
    const char* pAsan = std::getenv("ASAN_OPTIONS");
    // This entry replaces the inherited variable, so its options are carried over: a=1 becomes
    // a=1:verify_asan_link_order=0.
    vEnvironment.push_back(std::string("ASAN_OPTIONS=") + (pAsan != nullptr ? std::string(pAsan) + ":" : "") +
                           "verify_asan_link_order=0");
    return RunCommand(strProgram, vArgs, strWorkingDirectory, vEnvironment);
}

CRunResult RunOrvanWithFault(const std::vector<std::string>& vArgs, const std::string& strWorkingDirectory,
                             const std::vector<std::string>& vFaultSettings)
{
    return RunWithFault(ORVAN_PROGRAM, vArgs, strWorkingDirectory, vFaultSettings);
}

std::string ToolPath(const std::string& strToolName)
{
    return std::string(ORVAN_TOOLS_DIR) + "/" + strToolName;
}

} // namespace testsupport
