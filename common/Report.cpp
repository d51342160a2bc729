#include "common/Report.h"

#include <cstdlib>
#include <iostream>

std::ofstream g_ofsLog;

namespace {
std::ostream* g_pAttachedLog = nullptr;
bool g_bEndThrows = false;

std::ostream* ActiveLog()
{
    if (g_pAttachedLog != nullptr) {
        return g_pAttachedLog;
    }
    return g_ofsLog.is_open() ? &g_ofsLog : nullptr;
}
} // namespace

bool OpenLogFile(const std::string& strPath)
{
    if (g_ofsLog.is_open()) {
        g_ofsLog.close();
    }
    g_ofsLog.clear();
    g_ofsLog.open(strPath, std::ios::out | std::ios::trunc);
    if (!g_ofsLog.is_open()) {
        WriteConsole("Error:\tCan not open or create log file:" + strPath + "\n");
        return false;
    }
    return true;
}

void AttachLogStream(std::ostream* pStream)
{
    g_pAttachedLog = pStream;
}

bool IsLogOpen()
{
    return ActiveLog() != nullptr;
}

void WriteLog(const std::string& strMessage)
{
    std::ostream* pLog = ActiveLog();
    if (pLog == nullptr) {
        WriteConsole("Please check the log file is opening.\n");
        EndProcess(EExitStatus::NoLog);
    }
    pLog->write(strMessage.data(), static_cast<std::streamsize>(strMessage.size()));
}

void CloseLogFile()
{
    if (g_pAttachedLog != nullptr) {
        g_pAttachedLog->flush();
        g_pAttachedLog = nullptr;
        return;
    }
    if (g_ofsLog.is_open()) {
        g_ofsLog.close();
    }
}

void WriteConsole(std::string_view strText)
{
    std::cout.write(strText.data(), static_cast<std::streamsize>(strText.size()));
    if (strText.find('\n') != std::string_view::npos) {
        std::cout.flush();
    }
}

void WriteDiagnostic(std::string_view strText)
{
    std::cerr.write(strText.data(), static_cast<std::streamsize>(strText.size()));
}

void Report(const std::string& strConsole, const std::string& strLog)
{
    WriteConsole(strConsole);
    WriteLog(strLog);
}

void Report(const std::string& strText)
{
    Report(strText, strText);
}

void Fatal(const std::string& strConsole, const std::string& strLog, EExitStatus eStatus)
{
    WriteConsole(strConsole);
    WriteLog(strLog); // with no log open this ends the process with status -4 instead
    CloseLogFile();
    EndProcess(eStatus);
}

void Fatal(const std::string& strText, EExitStatus eStatus)
{
    Fatal(strText, strText, eStatus);
}

void FatalConsoleOnly(const std::string& strConsole, EExitStatus eStatus)
{
    WriteConsole(strConsole);
    EndProcess(eStatus);
}

void EndProcess(EExitStatus eStatus)
{
    std::cout.flush();
    if (g_bEndThrows) {
        throw CProcessEnd{ExitCode(eStatus)};
    }
    if (g_ofsLog.is_open()) {
        g_ofsLog.close();
    }
    std::exit(ExitCode(eStatus));
}

void SetEndProcessThrows(bool bThrow)
{
    g_bEndThrows = bThrow;
}

bool EndProcessThrows()
{
    return g_bEndThrows;
}

void FatalOutOfMemory()
{
    Fatal("Error:\tOut of memory.\n", EExitStatus::Stopped);
}
