// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/MemoryRelease.h"

#include <cstdlib> // says which C library this is
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace MemoryRelease {

void ReturnLargeBlocksWhenFreed() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

void ReturnFreedPages() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace MemoryRelease
