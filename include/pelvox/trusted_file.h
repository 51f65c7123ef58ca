// File access inside the debug folders, which may sit in world-writable territory such
// as /tmp. A folder or file is trusted only when it is named by an absolute path (never
// the front end's working folder), is owned by the calling user or root and is not
// writable by group or others; no symbolic link is followed at the last
// component of either, only a regular file is opened (a FIFO or device there is refused
// without waiting, see config_file.h), and files are created with mode 0600. The image
// library's log, dumps and TIFF files and the driver's log, dumps and Debug.conf all go
// through here.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// An open descriptor of the file at path (flags as for open(2)), or -1 when the file
// or its folder is not trusted, it is not a regular file or it cannot be opened.
// O_TRUNC empties the file only after it was found trusted.
int OpenTrustedFile(const std::string& path, int flags);

// A stream reading the trusted file at path that ends after kConfigFileMaxBytes; NULL
// when OpenTrustedFile would refuse it or it is larger (as a missing file: the caller
// keeps its defaults). The debug settings files are read through here.
FILE* OpenTrustedConfigFile(const std::string& path);

// A stream for writing the file at path: appended to, or emptied first with truncate;
// NULL when the file or its folder is not trusted or cannot be opened.
FILE* OpenTrustedStream(const std::string& path, bool truncate);

// True for a real folder (not a link to one) that is owned by the user or root and
// that group and others cannot write to.
bool IsTrustedFolder(const std::string& folder);

// Writes every byte to fd, retrying short writes; false on a write error.
bool WriteAll(int fd, const void* pData, size_t length);

// Appends (or, with truncate, rewrites) the bytes; false when nothing could be written.
bool WriteTrustedFile(const std::string& path, const void* pData, size_t length, bool truncate);
bool RemoveTrustedFile(const std::string& path);

// True for a name that stays inside its folder: not empty, no '/', not "." or "..".
bool IsPlainFileName(const char* pszName);
