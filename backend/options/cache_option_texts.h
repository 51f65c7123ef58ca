// Titles and descriptions of the two cache settings, which say what the number means in
// the cache mode chosen (the open starts in Memory Size).
#pragma once

inline constexpr const char* kDefaultMemoryTitle = "Default memory size";
inline constexpr const char* kDefaultMemoryDesc =
    "Lets the scanner use its own memory size for pages waiting for the computer; "
    "switch it off to set the size with cachemode-value.";
inline constexpr const char* kMemorySizeTitle = "Memory size [MiB]";
inline constexpr const char* kMemorySizeDesc =
    "Memory in MiB that scanned pages may take up while they wait for the computer; "
    "used when cachemode-use-default is off.";

inline constexpr const char* kNoPageLimitTitle = "No page limit";
inline constexpr const char* kNoPageLimitDesc =
    "Scans until the feeder is empty; switch it off to stop after the number of images "
    "set with cachemode-value.";
inline constexpr const char* kPageLimitTitle = "Page limit [images]";
inline constexpr const char* kPageLimitDesc =
    "Images to scan before the scan ends, each side of a duplex sheet one image; used "
    "when cachemode-use-default is off. The scan then ends as with an empty feeder "
    "(front ends report no more documents) and the rest of the paper stays in the feeder.";

// Page Number has no default to fall back on; the switch is inactive there and says why.
inline constexpr const char* kReadAheadNoDefaultTitle = "Default (not in Page Number)";
inline constexpr const char* kReadAheadNoDefaultDesc =
    "Not used in cache mode Page Number: the scanner always reads ahead the number of "
    "pages set with cachemode-value.";
inline constexpr const char* kReadAheadTitle = "Pages read ahead";
inline constexpr const char* kReadAheadDesc =
    "Pages the scanner may scan ahead of the computer.";
