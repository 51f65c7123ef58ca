// The front end (see sane_front_end.h).
#include "tests/alloc_failures/sane_front_end.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/emulator/emulator_control.h"

namespace alloc_failures {
namespace {

// The SANE entry points of the loaded backend.
struct Sane {
    SANE_Status (*init)(SANE_Int*, SANE_Auth_Callback);
    void (*exit)();
    SANE_Status (*getDevices)(const SANE_Device***, SANE_Bool);
    SANE_Status (*open)(SANE_String_Const, SANE_Handle*);
    void (*close)(SANE_Handle);
    const SANE_Option_Descriptor* (*descriptor)(SANE_Handle, SANE_Int);
    SANE_Status (*control)(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*);
    SANE_Status (*parameters)(SANE_Handle, SANE_Parameters*);
    SANE_Status (*start)(SANE_Handle);
    SANE_Status (*read)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*);
    void (*cancel)(SANE_Handle);
};

[[noreturn]] void Die(const char* what, const char* detail)
{
    std::fprintf(stderr, "front end: %s %s\n", what, detail ? detail : "");
    std::_Exit(3);
}

template <typename F>
void Bind(void* library, const char* name, F* pointer)
{
    *pointer = reinterpret_cast<F>(dlsym(library, name));
    if (!*pointer) Die("no", name);
}

Sane LoadBackend()
{
    // The stand-in libusb first and global, so that its emulator controls are found.
    if (!dlopen("libusb-1.0.so.0", RTLD_NOW | RTLD_GLOBAL)) Die("libusb:", dlerror());
    void* library = dlopen(BACKEND_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) Die("backend:", dlerror());
    Sane s{};
    Bind(library, "sane_init", &s.init);
    Bind(library, "sane_exit", &s.exit);
    Bind(library, "sane_get_devices", &s.getDevices);
    Bind(library, "sane_open", &s.open);
    Bind(library, "sane_close", &s.close);
    Bind(library, "sane_get_option_descriptor", &s.descriptor);
    Bind(library, "sane_control_option", &s.control);
    Bind(library, "sane_get_parameters", &s.parameters);
    Bind(library, "sane_start", &s.start);
    Bind(library, "sane_read", &s.read);
    Bind(library, "sane_cancel", &s.cancel);
    return s;
}

void SetOption(const Sane& sane, SANE_Handle h, const char* name, void* value)
{
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane.descriptor(h, i);
        if (!d) Die("no option", name);
        if (d->name && std::strcmp(d->name, name) == 0) {
            if (sane.control(h, i, SANE_ACTION_SET_VALUE, value, nullptr) != SANE_STATUS_GOOD) Die("cannot set", name);
            return;
        }
    }
}

void SetOptions(const Sane& sane, SANE_Handle h, const JobShape& shape)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s", shape.mode);
    SetOption(sane, h, "mode", text);
    std::snprintf(text, sizeof text, "%s", shape.source);
    SetOption(sane, h, "source", text);
    SANE_Word word = shape.dpi;
    SetOption(sane, h, "resolution", &word);
    word = SANE_FIX(shape.widthMm);
    SetOption(sane, h, "br-x", &word);
    word = SANE_FIX(shape.lengthMm);
    SetOption(sane, h, "br-y", &word);
}

// Reads pages as scanimage --batch does: until the feeder is empty, or, with a count
// (--batch-count), until that many pages are read.
JobRecord ReadJob(const Sane& sane, SANE_Handle h, int count = kMaxPages + 1)
{
    JobRecord job{};
    while (job.pages < count) {
        SANE_Status st = sane.start(h);
        if (st == SANE_STATUS_NO_DOCS && job.pages > 0) break;
        if (st != SANE_STATUS_GOOD) {
            job.end = st;
            break;
        }
        PageRecord page{};
        sane.parameters(h, &page.parameters);
        page.hash = 14695981039346656037ull;
        SANE_Byte buffer[32768];
        SANE_Int length = 0;
        while ((st = sane.read(h, buffer, sizeof buffer, &length)) == SANE_STATUS_GOOD) {
            for (SANE_Int i = 0; i < length; ++i) page.hash = (page.hash ^ buffer[i]) * 1099511628211ull;
            page.bytes += length;
        }
        if (st != SANE_STATUS_EOF) {
            job.end = st;
            break;
        }
        if (job.pages == kMaxPages) Die("more pages than kept", "");
        job.page[job.pages++] = page;
    }
    sane.cancel(h);
    return job;
}

// The open as a front end makes it: sane_init (unless it succeeded before),
// sane_get_devices and sane_open of the first scanner listed. A list without a scanner
// is flagged: the profile puts one on the bus.
SANE_Status OpenSequence(const Sane& sane, bool* initDone, bool* emptyList, SANE_Handle* h)
{
    *h = nullptr;
    if (!*initDone) {
        const SANE_Status st = sane.init(nullptr, nullptr);
        if (st != SANE_STATUS_GOOD) return st;
        *initDone = true;
    }
    const SANE_Device** list = nullptr;
    const SANE_Status st = sane.getDevices(&list, SANE_FALSE);
    if (st != SANE_STATUS_GOOD) return st;
    if (!list || !list[0]) {
        *emptyList = true;
        return SANE_STATUS_INVAL;
    }
    return sane.open(list[0]->name, h);
}

}  // namespace

void PreloadLibraries()
{
    // The backend opens the driver and image libraries by name, which finds them loaded.
    // All local: a library made global here would grow the loader's global scope in a
    // process that ends with the leak check, which counts the grown scope as lost.
    for (const char* path : {"libusb-1.0.so.0", BACKEND_LIBRARY, DRIVER_LIBRARIES, IMAGE_LIBRARY})
        if (!dlopen(path, RTLD_LAZY | RTLD_LOCAL)) Die("cannot load", path);
}

RunRecord RunShape(const JobShape& shape, const FailurePoint& point)
{
    RunRecord run{};
    setenv("SANE_CONFIG_DIR", MODEL_FILE_DIR, 1);
    const Sane sane = LoadBackend();
    if (!pelvox::emulator_control::LoadProfile(shape.profile)) Die("profile refused:", shape.name);

    bool initDone = false;
    SANE_Handle h = nullptr;
    if (shape.failInOpen) Arm(point);
    SANE_Status st = OpenSequence(sane, &initDone, &run.emptyList, &h);
    if (shape.failInOpen) Disarm();
    if (st != SANE_STATUS_GOOD) {
        run.failing.end = st;
        // The user starts the front end again: nothing fails now.
        st = OpenSequence(sane, &initDone, &run.emptyList, &h);
    }
    if (st != SANE_STATUS_GOOD) {
        run.next.end = st;
    } else {
        SetOptions(sane, h, shape);
        if (run.failing.end == SANE_STATUS_GOOD) {
            if (!shape.failInOpen) Arm(point);
            run.failing = ReadJob(sane, h, shape.batchPages);
            Disarm();
        }
        // The next job on the same handle, as a front end starts it after a failed one:
        // the rest of the feeder.
        run.next = ReadJob(sane, h);
        sane.close(h);
    }
    run.counted = Counted();
    run.caller = LastFailedCaller();
    if (initDone) sane.exit();
    return run;
}

}  // namespace alloc_failures
