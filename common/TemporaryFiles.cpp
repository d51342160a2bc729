#include "common/TemporaryFiles.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace {
// A run has at most a few files open at once; the table leaves plenty of room.
constexpr int kSlotNum = 32;
std::atomic<const char*> g_apTemporaryPaths[kSlotNum];
static_assert(std::atomic<const char*>::is_always_lock_free, "the signal handler reads the table");

const char* g_pInterruptText = "";
const char* g_pTerminateText = "";

extern "C" void OnStopSignal(int iSignal)
{
    // Only write(2), unlink(2) and _exit(2) here: the handler may interrupt anything, the C++ streams too.
    const char* pText = iSignal == SIGINT ? g_pInterruptText : g_pTerminateText;
    const ssize_t iIgnored = ::write(STDERR_FILENO, pText, std::strlen(pText));
    (void)iIgnored;
    RemoveTemporaryFiles();
    ::_exit(128 + iSignal);
}
} // namespace

bool RememberTemporaryFile(const char* pPath)
{
    for (std::atomic<const char*>& slot : g_apTemporaryPaths) {
        const char* pEmpty = nullptr;
        if (slot.compare_exchange_strong(pEmpty, pPath)) {
            return true;
        }
    }
    return false;
}

void ForgetTemporaryFile(const char* pPath)
{
    for (std::atomic<const char*>& slot : g_apTemporaryPaths) {
        const char* pExpected = pPath;
        if (slot.compare_exchange_strong(pExpected, nullptr)) {
            return;
        }
    }
}

void RemoveTemporaryFiles()
{
    for (std::atomic<const char*>& slot : g_apTemporaryPaths) {
        const char* pPath = slot.load();
        if (pPath != nullptr) {
            ::unlink(pPath);
        }
    }
}

void InstallStopSignalRemoval(const char* pInterruptText, const char* pTerminateText)
{
    g_pInterruptText = pInterruptText;
    g_pTerminateText = pTerminateText;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // While one stop signal is handled, the other waits: the files are removed once.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
