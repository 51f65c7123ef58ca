// The device record's string lists (colour modes, sources, on/off states). Every
// string is an allocated copy owned by the device record.
#pragma once

#include <sane/sane.h>

#include <cstddef>

#include "backend/backend_records.h"

// Stores a copy of name and its mode in the first free slot; SANE_STATUS_NO_MEM when
// all slots are taken or the copy fails.
SANE_Status add_color_mode(Qorvane_Device* dev, color_mode mode, const char* name);
SANE_Status add_source_mode(Qorvane_Device* dev, source_mode mode, const char* name);

// "Disable", and "Enable" when the scanner has the function.
SANE_Status Init_ultrasonic_status_list(Qorvane_Device* dev, bool present);
SANE_Status Init_powersaving_status_list(Qorvane_Device* dev, bool present);
SANE_Status Init_poweroff_status_list(Qorvane_Device* dev, bool present);

// Longest string's length plus one over a null-terminated list; 0 for an empty list.
size_t max_string_size(const SANE_String_Const* list);

// Whether a colour mode carries colour (true colour only) or gray (grayscale only).
bool color_mode_has_color(color_mode mode);
bool color_mode_has_gray(color_mode mode);

// Frees every list string and empties the lists.
void FreeDeviceStringLists(Qorvane_Device* dev);
