// Huge-page advice for the page-sized buffers of a job (pipe blocks, the delivery buffer).
// Their first touch otherwise takes one page fault per 4 KiB, which costs about as much
// as copying the page itself.
#pragma once

#include <cstddef>

// Asks the system to back the whole 2 MiB spans inside [p, p + n) with huge pages. Only a
// hint: nothing changes where huge pages are off or the span holds none.
void AdviseHugePages(void* p, size_t n);
