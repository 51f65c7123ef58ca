// Which of the driver's devices is the listed device that the front end opened. The
// driver names its devices by USB ids and serial number, the backend by bus and
// address; the two meet in the ids and the serial number.
#pragma once

#include <sane/sane.h>

#include <cstddef>

#include "backend/device_discovery.h"

// Writes the driver's name of `device` into `target` (the target identifier of
// QVInitializeDevice). An entry not found on the bus, or a driver that cannot list its
// devices, leaves `target` empty: the driver then opens the first device it lists.
// SANE_STATUS_INVAL when the driver lists no such device or cannot tell it from an
// earlier one; the driver's failure when its list cannot be read.
SANE_Status FindDriverTarget(const ListedDevice& device, char* target, size_t size);
