#pragma once

// Memory the process has freed stays with the allocator, which gives back little of it by itself (a
// thread's arena only from its top). After something large has gone (the onboarding's video decoding), the
// free pages are handed back to the system.
namespace FreedMemory {

void returnToSystem();

} // namespace FreedMemory
