// What a scanner of the profile's kind cannot send: a profile that asks for it is refused
// when it loads, rather than fed to the host as something no scanner would do.
#pragma once

#include <string>

#include "tests/emulator/profile.h"

namespace pelvox::emulator {

// Why the device cannot be as described (naming the keys or inquiry bytes at fault), or
// an empty text when it can. The device's duplex mode must be resolved.
std::string RefusedCombination(const DeviceProfile& device);

}  // namespace pelvox::emulator
