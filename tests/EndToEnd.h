#pragma once
// Running the built programs from a test: what makes a test end-to-end. Only the end-to-end test
// executable has these, so a test of the unit executable cannot start a program: it would not build.
#include <string>
#include <vector>

#include "tests/TestSupport.h"

namespace testsupport {

struct CRunResult {
    int m_iStatus = -1000; // the exit status as the shell sees it (0..255)
    std::string m_strStdout;
    std::string m_strStderr;
};
// Runs a program with arguments in a working directory and collects its status and output; a
// status of 1000 + N means that signal N ended it. vEnvironment adds "NAME=VALUE" settings.
CRunResult RunCommand(const std::string& strProgram, const std::vector<std::string>& vArgs,
                      const std::string& strWorkingDirectory, const std::vector<std::string>& vEnvironment = {});
// Runs ConstructOrvanSeparateTrainSet.
CRunResult RunOrvan(const std::vector<std::string>& vArgs, const std::string& strWorkingDirectory);
// Runs a program with the fault-injection library preloaded, set by the ORVAN_FAULT_* settings
// given (see tests/shim/FaultShim.cpp).
CRunResult RunWithFault(const std::string& strProgram, const std::vector<std::string>& vArgs,
                        const std::string& strWorkingDirectory, const std::vector<std::string>& vFaultSettings);
CRunResult RunOrvanWithFault(const std::vector<std::string>& vArgs, const std::string& strWorkingDirectory,
                             const std::vector<std::string>& vFaultSettings);

std::string ToolPath(const std::string& strToolName);

} // namespace testsupport
