// libFuzzer target of the driver's configuration files: the input is written as
// Debug.conf and as QVLLD.conf into a private folder and read the way the driver
// reads them at start-up.
#include "driver/support/debug_config.h"

#include <cstdint>

#include "tests/parsers_fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using parsers_fuzz::Scratch;
    if (size > (1u << 16) || !parsers_fuzz::WriteScratchFile("Debug.conf", data, size) ||
        !parsers_fuzz::WriteScratchFile("QVLLD.conf", data, size))
        return 0;

    DebugConfig config{0, 1, "/tmp/DrvLog/"};
    ReadDebugConf(Scratch().path + "Debug.conf", &config);
    // The log file's name goes behind the save path: it must stay a folder.
    if (config.savePath.empty() || config.savePath.back() != '/') __builtin_trap();

    DWORD resetUsb = 0, resetTimeout = 0;
    ReadDriverConf(DebugFolders{Scratch().path, Scratch().path, Scratch().path}, &resetUsb, &resetTimeout);
    return 0;
}
