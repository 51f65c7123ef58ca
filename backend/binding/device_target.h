// Which of the driver's devices is the listed device that the front end opened. The
// driver names its devices by USB ids and serial number, the backend by bus and
// address; the two meet in the ids and the serial number.
#pragma once

#include <sane/sane.h>

#include <cstddef>

#include "backend/binding/device_discovery.h"

// Writes the driver's name of `device` into `target` (the target identifier of
// QVInitializeDevice). An entry not found on the bus, or a driver that cannot list its
// devices, leaves `target` empty: the driver then opens the first device it lists.
// When the driver lists no such device, or its list cannot be read, USB is asked why
// (UsbAccessStatus): its answer when it has one, else SANE_STATUS_INVAL for a device not
// listed (logged as such) or the driver's failure.
SANE_Status FindDriverTarget(const ListedDevice& device, char* target, size_t size);

// Whether an entry listed before `device` has its ids and serial number: the driver,
// which finds a device by those alone, would open that one instead.
bool HasEarlierTwin(const ListedDevice& device);
