// String lists of the device record (see string_lists.h).
#include "backend/options/string_lists.h"

#include <cstdlib>
#include <cstring>

#include "backend/sanei/sanei_debug.h"

namespace {

// Finds the first free slot of a null-terminated list of `slots` entries.
template <class Mode>
SANE_Status AddToList(SANE_String_Const* list, Mode* modes, int slots, Mode mode,
                      const char* name)
{
    for (int i = 0; i < slots; ++i) {
        if (list[i])
            continue;
        // The list owns this copy until FreeList releases it, so callers may pass literals.
        char* copy = strdup(name);
        if (!copy)
            return SANE_STATUS_NO_MEM;
        list[i] = copy;
        // The mode goes to the same index as its name, which keeps the two arrays parallel; the
        // status lists have no mode array and pass null.
        if (modes)
            modes[i] = mode;
        return SANE_STATUS_GOOD;
    }
    // A full list reports the same status as a failed copy.
    return SANE_STATUS_NO_MEM;
}

void FreeList(SANE_String_Const* list, int slots)
{
    for (int i = 0; i < slots; ++i) {
        // Nulling each entry marks the slot free for AddToList and makes a second call harmless.
        std::free(const_cast<char*>(list[i]));
        list[i] = nullptr;
    }
}

// Rebuilt at every open, so the strings of an earlier open are released first.
SANE_Status InitStatusList(SANE_String_Const* list, bool present)
{
    FreeList(list, 2);
    // A typed null pointer is needed because the template cannot deduce Mode from a bare nullptr.
    int* noModes = nullptr;
    SANE_Status st = AddToList(list, noModes, 2, 0, "Disable");
    // Without the function the list holds just "Disable", so the option still has a valid choice.
    if (st == SANE_STATUS_GOOD && present)
        st = AddToList(list, noModes, 2, 0, "Enable");
    return st;
}

}  // namespace

SANE_Status add_color_mode(Qorvane_Device* dev, color_mode mode, const char* name)
{
    DBG(3, "add_color_mode: %d %s\n", mode, name);
    SANE_Status st = AddToList(dev->color_list, dev->color_list_num, 3, mode, name);
    if (st != SANE_STATUS_GOOD)
        DBG(1, "add_color_mode: failed\n");
    return st;
}

// Appends without clearing, so names from an earlier build must be released first or they keep
// their slots.
SANE_Status add_source_mode(Qorvane_Device* dev, source_mode mode, const char* name)
{
    DBG(3, "add_source_mode: %d %s\n", mode, name);
    return AddToList(dev->source_list, dev->source_list_num, 6, mode, name);
}

SANE_Status Init_ultrasonic_status_list(Qorvane_Device* dev, bool present)
{
    return InitStatusList(dev->ultrasonic_status_list, present);
}

SANE_Status Init_powersaving_status_list(Qorvane_Device* dev, bool present)
{
    return InitStatusList(dev->powersaving_status_list, present);
}

SANE_Status Init_poweroff_status_list(Qorvane_Device* dev, bool present)
{
    return InitStatusList(dev->poweroff_status_list, present);
}

size_t max_string_size(const SANE_String_Const* list)
{
    DBG(3, "max_string_size:\n");
    size_t longest = 0;
    // The walk ends at a null entry, so even a full list needs one after its last slot.
    // "Transparence" counts as 13 bytes with its terminator; a null or empty list gives 0, which
    // ValueSize raises to 1.
    for (; list && *list; ++list) {
        const size_t size = std::strlen(*list) + 1;
        if (size > longest)
            longest = size;
    }
    return longest;
}

bool color_mode_has_color(color_mode mode)
{
    return mode == QV_TRUECOLOR;
}

bool color_mode_has_gray(color_mode mode)
{
    return mode == QV_GRAYSCALE;
}

// The slot counts must match those used when adding: a smaller one would leak strings, a larger
// one would run past the slots. The mode numbers stay behind, which does no harm since a slot
// counts as free by its string alone.
void FreeDeviceStringLists(Qorvane_Device* dev)
{
    FreeList(dev->color_list, 3);
    FreeList(dev->source_list, 6);
    FreeList(dev->ultrasonic_status_list, 2);
    FreeList(dev->powersaving_status_list, 2);
    FreeList(dev->poweroff_status_list, 2);
}
