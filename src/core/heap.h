// The C library's heap over hours of polling. The blocking pool's threads come
// and go with the polls, and glibc gives each new thread an arena of its own;
// what they free stays in those arenas, scattered, so the resident size creeps
// up although the bytes in use stay flat. Few arenas, and free pages handed back
// now and then, keep it flat. Elsewhere than glibc both do nothing.
#pragma once

namespace rdk {

// Once, first thing in main, before any thread starts: the UI thread keeps the
// main arena and every other thread shares one more.
void limit_heap_arenas();

// Hands the free pages of every arena back to the system (a walk over the free
// lists: call it now and then, not after each allocation).
void return_free_heap_pages();

}  // namespace rdk
