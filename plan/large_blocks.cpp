/*
 * Passes hints about large buffers to the kernel and asks the allocator to release free memory; on
 * platforms without these calls the functions do nothing.
 */
#include "large_blocks.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vendrel {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
bool g_adviceOn = true;

} // namespace

void SetHugePageAdvice(bool on) {
    g_adviceOn = on;
}

void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void AdviseHugePages(const void *data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!g_adviceOn || data == nullptr)
        return;
    // The start is rounded up and the end down to 2 MiB, so neighbouring memory is not advised. A
    // buffer from 3 to 9 MiB gives 4 to 8; one containing no whole page gives end <= begin.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
    if (end <= begin)
        return;
    // Only advice: a kernel without transparent huge pages refuses it, and that is fine.
    madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace vendrel
