// What LeakSanitizer is told in every test program of a sanitizer build.
//
// The runtime keeps a record of each thread-local block of a loaded library, whose bounds
// it guesses from the bytes before the block; now and then the guess reads a header that
// is not there, and the check at exit scans a wild address and crashes. Without the
// record a library's blocks are still found, through the thread's own table of them.
extern "C" const char* __lsan_default_options()
{
    return "intercept_tls_get_addr=0";
}

// The loader's global scope, grown by a front end's own global load of the stand-in
// libusb, its lists of a library's dependencies and the message of a failed dlopen kept
// for dlerror: none is memory of the project's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:add_to_global_resize\n"
           "leak:_dl_map_object_deps\n"
           "leak:_dlerror_run\n"
           "leak:_dl_exception_create\n";
}
