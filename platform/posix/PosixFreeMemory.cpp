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

}  // namespace pavix::platform
