// InitializeLib and TerminateLib: the counted opening and closing of the library.
#include <cstring>

#include "imagelib/exports/engine_resets.h"
#include "imagelib/exports/lifecycle.h"
#include "imagelib/orientation/orientation_entry.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/configuration.h"
#include "imagelib/services/library_state.h"
#include "imagelib/services/logger.h"

namespace {

// Debug word and directory from [Veltro] of Veltro.ini, the home directory by default.
// A DEBUGPATH that names no folder gives way to the home directory, whose log says why;
// without a home directory (the superuser's) nothing is written.
void ConfigureFromIni()
{
    DebugVarInitilize(0, "/tmp/");
    char home[kIniTextMax + 2];
    GetHomeDirectory(home, sizeof(home));
    SetDebugPath(home);

    int32_t value = 0;
    int32_t len = 0;
    if (ReadIniFile(kVeltroIniName, kVeltroSection, "DEBUGLEVEL", &value, &len, 'i') == 0) {
        // The sign is tested only for DEBUGIMAGE: a negative DEBUGLEVEL skips that read but is
        // still set as its bit pattern, so -1 becomes 0xFFFFFFFF. Zero also skips it, and the log
        // is then not set up again below.
        uint32_t word = uint32_t(value);
        if (value > 0) {
            int32_t image = 0;
            if (ReadIniFile(kVeltroIniName, kVeltroSection, "DEBUGIMAGE", &image, &len, 'i') == 0 &&
                image == 1)
                word |= kDebugImages;
        }
        SetDebugLevel(word);
    }

    char path[kIniTextMax + 2];
    len = kIniTextMax;
    const bool named = ReadIniFile(kVeltroIniName, kVeltroSection, "DEBUGPATH", path, &len, 's') == 0;
    if (named) {
        size_t n = std::strlen(path);
        if (path[n - 1] != '/' && path[n - 1] != '\\') std::strcat(path, "/");
        SetDebugPath(path);
    }

    if (GetDebugLevel() != 0) {
        const char* problem = named ? DebugFolderProblem(path) : nullptr;
        // The home directory is passed only when DEBUGPATH has a problem. The message follows this
        // call so that it goes to the log in the home directory, not to the unusable folder.
        DebugVarInitilize(GetDebugLevel(), problem ? home : nullptr);
        if (problem)
            MDBG(kLogExport, "", "", "[%s:%d] %s DEBUGPATH=%s of %s is %s: the log and image copies go to %s\n",
                 VELTRO_HERE, path, kVeltroIniName, problem, home);
        LogLocationLine();
    }
    LogVersionLine();
}

// The caller's name and line are passed in so that the log entry points at the exported function,
// not at this helper.
void ResetEngines(const char* caller, int line)
{
    MDBG(kLogExport, "", "",
         "[%s:%d] %s Reset the algorithms (BGP, CDC, M2S, JPG, PCR) state. nKZInitializeCount = %d\n",
         VeltroSourceName(__FILE__), line, caller, GetInitializeStatus());
    ResetEngineStates();
}

}  // namespace

// Only the opening that brings the count to 1 reads the settings, installs the hooks and resets
// the engines; a nested one, say from 1 to 2, just counts. A negative count restarts at 1.
extern "C" int64_t InitializeLib(const char*)
{
    int32_t old = GetInitializeStatus();
    SetInitializeStatus(old < 0 ? 1 : old + 1);
    // Runs before the first log line below, so that the level and path from the settings already
    // apply to it.
    if (old <= 0) ConfigureFromIni();
    if (GetInitializeStatus() == 1) {
        InstallOrientationHooks(AOMainProc, AOAuxProc);
        MDBG(kLogExport, "", "", "[%s:%d] %s Set to use Qorvane AO.\n", VELTRO_HERE);
        int64_t status = 0;
        // The result and status are ignored: the opening goes on and returns 0 whatever they say.
        IdentifyProductSetting(nullptr, nullptr, &status);
        ResetEngines(__func__, __LINE__);
    }
    MDBG(kLogExport, "", "", "[%s:%d] %s Out: Success, KZInitializeCount = %d, DebugLevel = 0x%X\n",
         VELTRO_HERE, GetInitializeStatus(), GetDebugLevel());
    return 0;
}

// After two openings, the first call leaves 1: caches are freed, engine states stay and it returns
// early. The second leaves 0 and resets the engines too. A further call keeps the count at 0 and
// runs the full closing again.
extern "C" int64_t TerminateLib()
{
    MDBG(kLogExport, "", "", "[%s:%d] %s In: TerminateLib\n", VELTRO_HERE);
    int32_t count = GetInitializeStatus();
    if (count > 0) SetInitializeStatus(--count);
    ReleaseEngineCaches();
    if (count <= 0) ResetEngines(__func__, __LINE__);
    MDBG(kLogExport, "", "", "[%s:%d] %s Out: TerminateLib, nKZInitializeCount = %d\n", VELTRO_HERE,
         count);
    if (count > 0) return 0;
    // Read before MemoryUsage_Reset, and only at the last closing, after the caches and engine
    // states have been let go.
    if (GetDebugLevel() & kDebugMemoryStats) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Out: Current memory usage: %u\n", VELTRO_HERE,
             MemoryUsage_Current());
        MDBG(kLogExport, "", "", "[%s:%d] %s Out: Maximum memory usage: %u\n", VELTRO_HERE,
             MemoryUsage_Max());
    }
    MemoryUsage_Reset();
    return 0;
}
