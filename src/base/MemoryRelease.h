// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The C library keeps memory a thread freed for that thread's next allocations: after a search
// let go of a result as large as the store, the program would go on holding that much.
namespace MemoryRelease {

// Blocks of a mebibyte and more (store images, query results, their record lists) are mapped
// each on its own and go back to the system when freed. The allocator's own rule raises that
// size to the largest block freed so far (up to 32 MiB), after which such blocks stay in the
// threads' arenas. Once, at the program's start.
void ReturnLargeBlocksWhenFreed();

// Hands the free pages of every allocator arena back to the system. Call it on any thread once
// a large buffer is gone; it costs a walk over the allocator's free lists, so not per message.
void ReturnFreedPages();

} // namespace MemoryRelease
