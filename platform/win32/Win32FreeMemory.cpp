/*
 * Hands unused heap memory back to Windows; keeping few arenas needs nothing here.
 */
#include <windows.h>
#include <malloc.h>

#include "FreeMemory.h"

namespace pavix::platform {

void ReturnFreeMemoryToSystem() noexcept {
  ::_heapmin();
  ::HeapCompact(::GetProcessHeap(), 0);
}

void KeepFewMemoryArenas() noexcept {}

}  // namespace pavix::platform
