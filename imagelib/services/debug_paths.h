// Joins the debug directory and a file name into a bounded buffer of kDebugPathMax.
#pragma once

// A '/' goes between them when the directory is not empty and, with
// slashOnlyIfMissing, when it does not already end in '/'. Returns false, leaving an
// empty text, when there is no usable directory (none, or one that is not an absolute
// path) or the path does not fit.
bool BuildDebugFilePath(char* out, const char* name, bool slashOnlyIfMissing);
