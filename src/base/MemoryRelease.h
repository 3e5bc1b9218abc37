// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The C library keeps memory a thread freed for that thread's next allocations: after a search
// let go of a result as large as the store, the program would go on holding that much. This
// hands the free pages of every allocator arena back to the system. Call it on any thread once
// a large buffer is gone; it costs a walk over the allocator's free lists, so not per message.
namespace MemoryRelease {

void ReturnFreedPages();

} // namespace MemoryRelease
