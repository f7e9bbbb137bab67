#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#include "FreeMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pavix::platform {

void ReturnFreeMemoryToSystem() noexcept {
#if defined(__GLIBC__)
  // Trims every arena, not only the main one, and releases the free pages
  // in the middle of each heap as well as at its top.
  ::malloc_trim(0);
#endif
}

void KeepFewMemoryArenas() noexcept {
#if defined(__GLIBC__)
  // Measured with scripts/bench-memory.sh: 16 arenas on 2 CPUs kept some
  // 20 MB after a burst of large bodies, 4 keep 9 MB.
  ::mallopt(M_ARENA_MAX, 4);
#endif
}

}  // namespace pavix::platform
