#include "core/heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace rdk {

void limit_heap_arenas() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 2);
#endif
}

void return_free_heap_pages() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace rdk
