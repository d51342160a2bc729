#include "common/TemporaryFiles.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace {
// A run has at most a few files open at once, and an output set holds its files until the commit
// (a QC report has a few dozen views); the table leaves plenty of room.
constexpr int kSlotNum = 256;
std::atomic<const char*> g_apTemporaryPaths[kSlotNum];
static_assert(std::atomic<const char*>::is_always_lock_free, "the signal handler reads the table");

// Steps under CStopSignalsHeld that are going on in some thread, and whether a stop has begun:
// from then on no thread starts such a step (it waits for the end of the process instead).
std::atomic<int> g_iHeldSteps{0};
std::atomic<bool> g_bStopping{false};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the count");
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets the flag");

const char* g_pInterruptText = "";
const char* g_pTerminateText = "";

extern "C" void OnStopSignal(int iSignal)
{
    // Only write(2), unlink(2) and _exit(2) here: the handler may interrupt anything, the C++ streams too.
    // A thread that holds the signals back is creating a file or moving a set into place: it ends
    // that step in a moment (it cannot be interrupted by this very signal), then the files go. No
    // thread begins another step meanwhile, so no file is created after they were removed.
    g_bStopping = true;
    for (int iWait = 0; g_iHeldSteps.load() > 0 && iWait < 5000; ++iWait) {
        const struct timespec pause = {0, 200000};
        ::nanosleep(&pause, nullptr);
    }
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

CStopSignalsHeld::CStopSignalsHeld()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, &m_previous);
    ++g_iHeldSteps;
    if (g_bStopping) {
        // A stop signal is being handled on another thread: it ends the process in a moment.
        --g_iHeldSteps;
        for (;;) {
            ::pause();
        }
    }
}

CStopSignalsHeld::~CStopSignalsHeld()
{
    --g_iHeldSteps;
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}
