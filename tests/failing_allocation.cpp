// Linked into a copy of the program whose large allocations fail, as they
// would on a machine out of memory: every buffer the run acquires is large.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
constexpr std::size_t kLargest = 4096;  // the run's own buffers are 128 KiB
}

void* operator new(std::size_t size) {
  if (size > kLargest) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
