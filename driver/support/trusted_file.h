// File access inside the debug folders, which may sit in world-writable territory such
// as /tmp. A folder or file is trusted only when it is owned by the calling user or
// root and is not writable by group or others; no symbolic link is followed at the last
// component of either, and files are created with mode 0600.
#pragma once

#include <cstddef>
#include <string>

// An open descriptor of the file at path (flags as for open(2)), or -1 when the file
// or its folder is not trusted or cannot be opened.
int OpenTrustedFile(const std::string& path, int flags);

// Writes every byte to fd, retrying short writes; false on a write error.
bool WriteAll(int fd, const void* pData, size_t length);

// Appends (or, with truncate, rewrites) the bytes; false when nothing could be written.
bool WriteTrustedFile(const std::string& path, const void* pData, size_t length, bool truncate);
bool RemoveTrustedFile(const std::string& path);

// True for a name that stays inside its folder: not empty, no '/', not "." or "..".
bool IsPlainFileName(const char* pszName);
