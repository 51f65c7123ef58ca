// Loading and binding of the driver and image libraries (see library_binding.h).
#include "backend/binding/library_binding.h"

#include <dlfcn.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "backend/acquisition/qv_image_proc.h"
#include "backend/backend_globals.h"
#include "backend/sane/status_mapping.h"
#include "backend/sanei/sanei_debug.h"
#include "build_settings.h"

QvApiTable g_QvApi;
OlderApiTable g_OlderApi;
ImageLibTable g_Veltro;

const char* g_LibraryFolders[2] = {PELVOX_DRIVER_DIR_1, PELVOX_DRIVER_DIR_2};

namespace {

template <class Proc>
void Bind(void* handle, const char* name, Proc* slot)
{
    *slot = reinterpret_cast<Proc>(dlsym(handle, name));
}

// Each path tried with the loader's answer, for the log of a library that cannot load.
struct LoadAttempts {
    std::string lastPath;
    std::string failures;  // "  path: dlerror\n" per path tried
    bool resourcesRanOut = false;  // a try failed for want of memory or descriptors

    void* Try(const std::string& path)
    {
        lastPath = path;
        errno = 0;
        if (void* handle = dlopen(path.c_str(), RTLD_LAZY))
            return handle;
        if (SystemErrorToSane(errno) == SANE_STATUS_NO_MEM)
            resourcesRanOut = true;
        const char* why = dlerror();
        const std::string reason = why ? why : "(no reason given)";
        // The loader's text names the file itself, as a rule.
        failures += "  " + (reason.rfind(path, 0) == 0 ? reason : path + ": " + reason) + "\n";
        return nullptr;
    }
};

// Tries each file name in the fixed folders, then each through the loader's own search.
void* OpenFirst(const std::string* names, size_t count, LoadAttempts* attempts)
{
    for (size_t n = 0; n < count; ++n) {
        for (const char* folder : g_LibraryFolders) {
            if (!folder || !*folder)
                continue;
            std::string path = folder;
            if (path.back() != '/')
                path += '/';
            path += names[n];
            if (path.size() >= PATH_MAX)
                continue;
            if (void* handle = attempts->Try(path))
                return handle;
        }
    }
    for (size_t n = 0; n < count; ++n)
        if (void* handle = attempts->Try(names[n]))
            return handle;
    return nullptr;
}

// An open that fails here ends as "Invalid argument", as an unknown device does, unless
// memory or descriptors ran out, which the next open may find again: the log says which
// library and why.
void LogLoadFailure(const char* what, const LoadAttempts& attempts, SANE_Status* failure)
{
    if (failure)
        *failure = attempts.resourcesRanOut ? SANE_STATUS_NO_MEM : SANE_STATUS_INVAL;
    if (attempts.failures.empty())
        DBG(1, "cannot load the %s: no file name to try\n", what);
    else
        DBG(1, "cannot load the %s; tried:\n%s", what, attempts.failures.c_str());
}

void Unload(void** handle, const char* what)
{
    if (!*handle)
        return;
    if (dlclose(*handle) != 0) {
        DBG(2, "dlclose(%s<%p>), status = %s\n", what, *handle, "SANE_STATUS_IO_ERROR");
        return;
    }
    DBG(2, "dlclose(%s<%p>), status = %s\n", what, *handle, "SANE_STATUS_GOOD");
    *handle = nullptr;
}

// Whether the loader finds the library; runs no shell.
bool LibraryInstalled(const char* fileName)
{
    void* handle = dlopen(fileName, RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

}  // namespace

void ProbeUsbLibraries()
{
    if (!g_bSupportLibusb_1_0 && LibraryInstalled("libusb-1.0.so.0"))
        g_bSupportLibusb_1_0 = 1;
    if (!g_bSupportLibusb_0_1 && LibraryInstalled("libusb-0.1.so.4"))
        g_bSupportLibusb_0_1 = 1;
}

int LoadLLD(const char* modelName, SANE_Status* failure)
{
    if (failure)
        *failure = SANE_STATUS_INVAL;
    DBG(2, "=>LoadLLD(), modelName = %s\n", modelName);
    // The file name comes from the model name; a name with a folder in it is refused.
    if (!modelName || !*modelName || std::strchr(modelName, '/')) {
        DBG(1, "cannot load a driver library for the model name \"%s\"\n", modelName ? modelName : "");
        DBG(2, "<=LoadLLD()\n");
        return 0;
    }
    std::string names[2];
    size_t count = 0;
    if (g_bSupportLibusb_1_0)
        names[count++] = std::string(modelName) + "_x64.so.1.0";
    if (g_bSupportLibusb_0_1)
        names[count++] = std::string(modelName) + "_x64.so";
    LoadAttempts attempts;
    g_hDLL = OpenFirst(names, count, &attempts);
    DBG(2, "LLD Path = %s\n", attempts.lastPath.c_str());
    DBG(2, "dlopen(g_hDLL<%p>)\n", g_hDLL);
    if (!g_hDLL) {
        const std::string what = std::string("driver library of model ") + modelName;
        LogLoadFailure(what.c_str(), attempts, failure);
        return 0;
    }

    // A rebinding must not keep a pointer into another library.
    g_QvApi = QvApiTable{};
    g_OlderApi = OlderApiTable{};
    if (dlsym(g_hDLL, "QVInitializeDriver")) {
        g_bNewQvApi = 1;
#define PELVOX_BIND(name) Bind(g_hDLL, #name, &g_QvApi.name);
        PELVOX_QV_API_NAMES(PELVOX_BIND)
#undef PELVOX_BIND
    } else {
        g_bNewQvApi = 0;
#define PELVOX_BIND(name) Bind(g_hDLL, #name, &g_OlderApi.name);
        PELVOX_OLDER_API_NAMES(PELVOX_BIND, PELVOX_BIND)
#undef PELVOX_BIND
    }
    DBG(2, "<=LoadLLD()\n");
    return 1;
}

int LoadVeltro(SANE_Status* failure)
{
    const std::string name = kVeltroFileName;
    LoadAttempts attempts;
    g_hVeltroLib = OpenFirst(&name, 1, &attempts);
    DBG(2, "Veltro Path = %s\n", attempts.lastPath.c_str());
    DBG(2, "dlopen(g_hVeltroLib<%p>)\n", g_hVeltroLib);
    if (!g_hVeltroLib) {
        LogLoadFailure("image library", attempts, failure);
        return 0;
    }
    g_Veltro = ImageLibTable{};
#define PELVOX_BIND(name) Bind(g_hVeltroLib, #name, &g_Veltro.name);
    PELVOX_IMAGE_LIB_NAMES(PELVOX_BIND, PELVOX_BIND)
#undef PELVOX_BIND
    return 1;
}

void FreeLLD() { Unload(&g_hDLL, "g_hDLL"); }

void FreeVeltro() { Unload(&g_hVeltroLib, "g_hVeltroLib"); }

void CloseDriver()
{
    InitStatusStuff* st = g_pInitStatus;
    if (!st)
        return;
    if (st->init_KZ_success) {
        DBG(3, "=>KZ_TerminateLib()\n");
        const long rc = static_cast<long>(KZ_TerminateLib());
        DBG(3, "<=KZ_TerminateLib(), status = %ld\n", rc);
        st->init_KZ_success = SANE_FALSE;
    }
    if (st->init_device_success && g_bNewQvApi && g_QvApi.QVTerminateDevice) {
        DBG(3, "=>QVTerminateDevice()\n");
        const long rc = g_QvApi.QVTerminateDevice(kCallerId, &g_HDevice);
        DBG(3, "<=QVTerminateDevice(), lRet = %ld\n", rc);
        st->init_device_success = SANE_FALSE;
    }
    if (st->init_driver_success) {
        if (g_bNewQvApi && g_QvApi.QVTerminateDriver) {
            DBG(3, "=>QVTerminateDriver()\n");
            const long rc = g_QvApi.QVTerminateDriver(kCallerId);
            DBG(3, "<=QVTerminateDriver(), lRet = %ld\n", rc);
            st->init_driver_success = SANE_FALSE;
        } else if (!g_bNewQvApi && g_OlderApi.TerminateDriver) {
            DBG(3, "=>TerminateDriver()\n");
            const int rc = g_OlderApi.TerminateDriver();
            DBG(3, "<=TerminateDriver(), ret = %d\n", rc);
            st->init_driver_success = SANE_FALSE;
        }
    }
    if (st->loadKZ_success) {
        FreeVeltro();
        st->loadKZ_success = SANE_FALSE;
    }
    if (st->loadLLD_success) {
        FreeLLD();
        st->loadLLD_success = SANE_FALSE;
    }
}
