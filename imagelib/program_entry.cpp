// Entry point used when the image library is run as a program: it prints the
// library's version line and exits.
#include <cstdio>
#include <cstdlib>

#include "imagelib/exports/lifecycle.h"

// The shared object carries no interpreter of its own; naming one lets the
// kernel start it like an executable.
extern "C" const char veltro_interp[] __attribute__((section(".interp"))) =
    "/lib64/ld-linux-x86-64.so.2";

extern "C" [[noreturn]] void veltro_program_entry()
{
    char version[64];
    GetVeltroVersion(sizeof(version), version);
    std::printf("Veltro version:    %s\n", version);
    std::fflush(stdout);
    std::_Exit(0);
}
