#include "common/LargePages.h"

#include <sys/mman.h>

#include <cstdint>

void AdviseLargePages(const void* pStart, size_t iBytes)
{
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    if (pStart == nullptr || iBytes < 2 * kLargePage) {
        return;
    }
    const uintptr_t iBegin = (reinterpret_cast<uintptr_t>(pStart) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t iEnd = (reinterpret_cast<uintptr_t>(pStart) + iBytes) & ~(kLargePage - 1);
    if (iEnd > iBegin) {
        // Only a request: a kernel without large pages refuses it, and the memory stays as it was.
        (void)madvise(reinterpret_cast<void*>(iBegin), iEnd - iBegin, MADV_HUGEPAGE);
    }
}
