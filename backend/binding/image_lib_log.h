// Switching on the image library's log and debug-image dumps at open.
#pragma once

#include <string>

// The driver debug folder turns the dumps on only when it is a real folder owned by
// the user or root that neither group nor others can write to: anyone can create it
// under /tmp.
bool DrvLogFolderTrusted(const char* path);

// "<home>/KZ_LOG/" from HOME, else the password database; empty when no home folder
// is known or the path would exceed 255 characters.
std::string ImageLibLogFolder();

// When the trusted debug folder exists or the debug level is at least 1: creates the
// log folder (0700) and, when it is a trusted folder (a link, a folder of another user
// or one that others may write to is refused), calls the image library's SetDebugMode
// with level 5 and debug images. Its result is only logged.
void SwitchOnImageLibLog();
