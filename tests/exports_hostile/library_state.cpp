/*
 * Drops the library's state by terminating it before initializing it again.
 */
#include "library_state.h"

#include "veltro/lifecycle_exports.h"

namespace hostile {

void ReopenLibrary()
{
    TerminateLib();
    InitializeLib(nullptr);
}

}  // namespace hostile
