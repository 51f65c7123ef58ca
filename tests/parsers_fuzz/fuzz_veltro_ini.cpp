// libFuzzer target of the image library's Veltro.ini reader: the input is written as
// the configuration file of a private library folder and looked up the way
// InitializeLib and the per-scanner settings read it, with integer and text values.
#include "imagelib/services/configuration.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "tests/parsers_fuzz/scratch_folder.h"

namespace {

void LookUp(const char* section, const char* key)
{
    int32_t number = 0;
    int32_t len = 0;
    ReadScannerSettings(kVeltroIniName, section, key, &number, &len, 'i');
    // Text values as the library takes them: room for the limit and a terminator.
    char text[kIniTextMax + 1];
    len = kIniTextMax;
    if (ReadScannerSettings(kVeltroIniName, section, key, text, &len, 's') == 0 &&
        (len < 0 || len > kIniTextMax || std::strlen(text) != size_t(len)))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16) || !parsers_fuzz::WriteScratchFile(kVeltroIniName, data, size)) return 0;
    OverrideLibraryDirectory(parsers_fuzz::Scratch().path.c_str());
    for (const char* key : {"DEBUGLEVEL", "DEBUGIMAGE", "DEBUGPATH", "SwitchBackground", "ModelSeries"}) {
        LookUp("", key);
        LookUp("A1B2C3D4", key);
    }
    return 0;
}
