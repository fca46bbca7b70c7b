#include "platform/FreedMemory.h"

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace FreedMemory {

void returnToSystem()
{
#if defined(__GLIBC__)
    // The result only says whether anything was handed back.
    malloc_trim(0);
#endif
}

} // namespace FreedMemory
