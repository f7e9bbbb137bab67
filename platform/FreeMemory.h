#pragma once

namespace pavix::platform {

// Hands the heap's free pages back to the system, in every thread's part of
// the heap. The allocator keeps what a large job freed for reuse otherwise,
// and a process that runs for months would carry its busiest moment's size.
// Takes a few milliseconds on a large heap: for after large jobs only.
void ReturnFreeMemoryToSystem() noexcept;

// Before the server's threads start: a few heaps for all of them, not one
// for each thread that ever ran at the same time as others. Each keeps some
// of what it once held, which no trim gives back (glibc; Windows has one
// process heap and nothing to do).
void KeepFewMemoryArenas() noexcept;

}  // namespace pavix::platform
