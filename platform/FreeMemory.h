#pragma once

namespace pavix::platform {

// Hands the heap's free pages back to the system, in every thread's part of
// the heap. The allocator keeps what a large job freed for reuse otherwise,
// and a process that runs for months would carry its busiest moment's size.
// Takes a few milliseconds on a large heap: for after large jobs only.
void ReturnFreeMemoryToSystem() noexcept;

}  // namespace pavix::platform
