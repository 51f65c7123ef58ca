// The library as the allocation-failure tables reopen it between calls.
#pragma once

namespace hostile {

// The library closed and opened again: its caches and jobs are gone.
void ReopenLibrary();

}  // namespace hostile
