#include "common/TemporaryFiles.h"

#include <unistd.h>

#include <atomic>

namespace {
// A run has at most a few files open at once; the table leaves plenty of room.
constexpr int kSlotNum = 32;
std::atomic<const char*> g_apTemporaryPaths[kSlotNum];
static_assert(std::atomic<const char*>::is_always_lock_free, "the signal handler reads the table");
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
