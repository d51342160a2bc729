// A fault-injection library for LD_PRELOAD: it stands between the program and the C library's
// write/writev/close (and fwrite/fclose, which libraries such as matio call), open and rename, and
// makes one chosen call fail, or stops the process there, as a full disk, a failing device or a kill
// would. The
// program itself holds no hook; everything is set through the environment:
//
//   ORVAN_FAULT_FILE=TEXT        only regular files whose path contains TEXT count (default: all
//                                regular files; standard input, output and error never count)
//   ORVAN_FAULT_WRITE_AT=N       the N-th counted write fails (1-based)
//   ORVAN_FAULT_STICKY=1         ... and every counted write after it (a disk that stays full)
//   ORVAN_FAULT_ERRNO=EIO        the error of a failing write or close (default ENOSPC / EIO)
//   ORVAN_FAULT_CLOSE_AT=N       the N-th counted close closes the file but reports EIO
//   ORVAN_FAULT_SIGNAL=SIG       after the ORVAN_FAULT_SIGNAL_AT-th counted write (default 1) has
//   ORVAN_FAULT_SIGNAL_AT=N      been done, the process sends itself signal number SIG
//   ORVAN_FAULT_OPEN_SIGNAL=SIG  right after the ORVAN_FAULT_OPEN_AT-th open(2) that creates a file
//   ORVAN_FAULT_OPEN_AT=N        (O_CREAT; a path holding ORVAN_FAULT_FILE when that is set) has
//                                returned, the process sends itself signal number SIG
//   ORVAN_FAULT_KILL_AT_RENAME=N the process is killed (SIGKILL) right before its N-th rename(2)
//                                (a source path holding ORVAN_FAULT_FILE when that is set)
//   ORVAN_FAULT_COUNT_FILE=PATH  at a normal exit, "writes W\ncloses C\ncreates O\nrenames R\n" is
//                                appended to PATH, so that a driver can pick N at random among the
//                                calls of a real run
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);
using WritevFn = ssize_t (*)(int, const struct iovec*, int);
using CloseFn = int (*)(int);
using FwriteFn = size_t (*)(const void*, size_t, size_t, FILE*);
using FcloseFn = int (*)(FILE*);
using OpenFn = int (*)(const char*, int, ...);
using RenameFn = int (*)(const char*, const char*);

struct CSettings {
    bool m_bReady = false;
    const char* m_pFileText = nullptr;
    long m_iWriteAt = 0;
    bool m_bSticky = false;
    int m_iWriteErrno = ENOSPC;
    int m_iCloseErrno = EIO;
    long m_iCloseAt = 0;
    int m_iSignal = 0;
    long m_iSignalAt = 1;
    int m_iOpenSignal = 0;
    long m_iOpenAt = 0;
    long m_iKillAtRename = 0;
    const char* m_pCountFile = nullptr;
};

CSettings g_settings;
long g_iWrites = 0;
long g_iCloses = 0;
long g_iCreates = 0;
long g_iRenames = 0;
bool g_bInside = false; // the shim's own calls are not counted

long NumberFromEnvironment(const char* pName, long iDefault)
{
    const char* pValue = std::getenv(pName);
    return pValue != nullptr && *pValue != '\0' ? std::strtol(pValue, nullptr, 10) : iDefault;
}

const CSettings& Settings()
{
    if (!g_settings.m_bReady) {
        g_settings.m_pFileText = std::getenv("ORVAN_FAULT_FILE");
        g_settings.m_iWriteAt = NumberFromEnvironment("ORVAN_FAULT_WRITE_AT", 0);
        g_settings.m_bSticky = NumberFromEnvironment("ORVAN_FAULT_STICKY", 0) != 0;
        const char* pErrno = std::getenv("ORVAN_FAULT_ERRNO");
        if (pErrno != nullptr && std::strcmp(pErrno, "EIO") == 0) {
            g_settings.m_iWriteErrno = EIO;
        }
        g_settings.m_iCloseAt = NumberFromEnvironment("ORVAN_FAULT_CLOSE_AT", 0);
        g_settings.m_iSignal = static_cast<int>(NumberFromEnvironment("ORVAN_FAULT_SIGNAL", 0));
        g_settings.m_iSignalAt = NumberFromEnvironment("ORVAN_FAULT_SIGNAL_AT", 1);
        g_settings.m_iOpenSignal = static_cast<int>(NumberFromEnvironment("ORVAN_FAULT_OPEN_SIGNAL", 0));
        g_settings.m_iOpenAt = NumberFromEnvironment("ORVAN_FAULT_OPEN_AT", 0);
        g_settings.m_iKillAtRename = NumberFromEnvironment("ORVAN_FAULT_KILL_AT_RENAME", 0);
        g_settings.m_pCountFile = std::getenv("ORVAN_FAULT_COUNT_FILE");
        g_settings.m_bReady = true;
    }
    return g_settings;
}

template <typename Fn> Fn Next(const char* pName)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, pName));
}

// A call counts when it goes to a regular file (never 0, 1, 2) whose path holds the chosen text.
bool Counts(int iFd)
{
    if (iFd <= STDERR_FILENO || g_bInside) {
        return false;
    }
    struct stat info {};
    if (fstat(iFd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    const char* pText = Settings().m_pFileText;
    if (pText == nullptr || *pText == '\0') {
        return true;
    }
    char acLink[64];
    std::snprintf(acLink, sizeof acLink, "/proc/self/fd/%d", iFd);
    char acPath[4096];
    const ssize_t iLength = readlink(acLink, acPath, sizeof acPath - 1);
    if (iLength <= 0) {
        return false;
    }
    acPath[iLength] = '\0';
    return std::strstr(acPath, pText) != nullptr;
}

// A path counts for open and rename when it holds the chosen text (every path when none is set).
bool PathCounts(const char* pPath)
{
    const char* pText = Settings().m_pFileText;
    return !g_bInside && pPath != nullptr && (pText == nullptr || *pText == '\0' || std::strstr(pPath, pText) != nullptr);
}

// Decides the fate of one counted write: true when it must fail.
bool WriteFails()
{
    const CSettings& settings = Settings();
    ++g_iWrites;
    return settings.m_iWriteAt > 0 &&
           (g_iWrites == settings.m_iWriteAt || (settings.m_bSticky && g_iWrites > settings.m_iWriteAt));
}

// After a counted write was done: the chosen signal, once.
void SignalAfterWrite()
{
    const CSettings& settings = Settings();
    if (settings.m_iSignal > 0 && g_iWrites == settings.m_iSignalAt) {
        kill(getpid(), settings.m_iSignal);
    }
}

__attribute__((destructor)) void WriteCounts()
{
    const char* pPath = Settings().m_pCountFile;
    if (pPath == nullptr) {
        return;
    }
    g_bInside = true;
    char acText[128];
    const int iLength = std::snprintf(acText, sizeof acText, "writes %ld\ncloses %ld\ncreates %ld\nrenames %ld\n",
                                      g_iWrites, g_iCloses, g_iCreates, g_iRenames);
    const int iFd = open(pPath, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (iFd >= 0) {
        Next<WriteFn>("write")(iFd, acText, static_cast<size_t>(iLength));
        Next<CloseFn>("close")(iFd);
    }
    g_bInside = false;
}

} // namespace

extern "C" {

ssize_t write(int iFd, const void* pData, size_t iSize)
{
    static const WriteFn fnWrite = Next<WriteFn>("write");
    if (!Counts(iFd)) {
        return fnWrite(iFd, pData, iSize);
    }
    if (WriteFails()) {
        errno = Settings().m_iWriteErrno;
        return -1;
    }
    const ssize_t iResult = fnWrite(iFd, pData, iSize);
    SignalAfterWrite();
    return iResult;
}

ssize_t writev(int iFd, const struct iovec* pVectors, int iCount)
{
    static const WritevFn fnWritev = Next<WritevFn>("writev");
    if (!Counts(iFd)) {
        return fnWritev(iFd, pVectors, iCount);
    }
    if (WriteFails()) {
        errno = Settings().m_iWriteErrno;
        return -1;
    }
    const ssize_t iResult = fnWritev(iFd, pVectors, iCount);
    SignalAfterWrite();
    return iResult;
}

int open(const char* pPath, int iFlags, ...)
{
    static const OpenFn fnOpen = Next<OpenFn>("open");
    mode_t iMode = 0;
    if ((iFlags & O_CREAT) != 0 || (iFlags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, iFlags);
        iMode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    const int iResult = fnOpen(pPath, iFlags, iMode);
    if (iResult >= 0 && (iFlags & O_CREAT) != 0 && PathCounts(pPath)) {
        ++g_iCreates;
        const CSettings& settings = Settings();
        if (settings.m_iOpenSignal > 0 && g_iCreates == settings.m_iOpenAt) {
            kill(getpid(), settings.m_iOpenSignal);
        }
    }
    return iResult;
}

int open64(const char* pPath, int iFlags, ...)
{
    mode_t iMode = 0;
    if ((iFlags & O_CREAT) != 0 || (iFlags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, iFlags);
        iMode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return open(pPath, iFlags, iMode);
}

int rename(const char* pFrom, const char* pTo)
{
    static const RenameFn fnRename = Next<RenameFn>("rename");
    if (PathCounts(pFrom)) {
        ++g_iRenames;
        if (Settings().m_iKillAtRename > 0 && g_iRenames == Settings().m_iKillAtRename) {
            kill(getpid(), SIGKILL);
        }
    }
    return fnRename(pFrom, pTo);
}

int close(int iFd)
{
    static const CloseFn fnClose = Next<CloseFn>("close");
    if (!Counts(iFd)) {
        return fnClose(iFd);
    }
    ++g_iCloses;
    const int iResult = fnClose(iFd);
    if (iResult == 0 && g_iCloses == Settings().m_iCloseAt) {
        errno = Settings().m_iCloseErrno;
        return -1;
    }
    return iResult;
}

// stdio inside the C library writes through its own internal calls, which no preload reaches:
// libraries that write with fwrite (matio) are caught here instead.
size_t fwrite(const void* pData, size_t iSize, size_t iCount, FILE* pFile)
{
    static const FwriteFn fnFwrite = Next<FwriteFn>("fwrite");
    if (!Counts(fileno(pFile))) {
        return fnFwrite(pData, iSize, iCount, pFile);
    }
    if (WriteFails()) {
        errno = Settings().m_iWriteErrno;
        return 0;
    }
    const size_t iResult = fnFwrite(pData, iSize, iCount, pFile);
    SignalAfterWrite();
    return iResult;
}

int fclose(FILE* pFile)
{
    static const FcloseFn fnFclose = Next<FcloseFn>("fclose");
    if (!Counts(fileno(pFile))) {
        return fnFclose(pFile);
    }
    ++g_iCloses;
    const int iResult = fnFclose(pFile);
    if (iResult == 0 && g_iCloses == Settings().m_iCloseAt) {
        errno = Settings().m_iCloseErrno;
        return EOF;
    }
    return iResult;
}

} // extern "C"
