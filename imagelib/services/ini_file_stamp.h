// What tells whether a configuration file in the library's directory changed, without
// reading it: lookups made under equal settled stamps read the same values. A file that
// is missing, not a regular file or over the bound gives no value to any lookup, so all
// such stamps are equal. A file changed within a second of its stamp is not settled: the
// file system's times are coarser than the stamp's, so a second change may leave it as
// it was.
#pragma once

#include <cstdint>

struct IniFileStamp {
    bool readable = false;  // a regular file within kConfigFileMaxBytes
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedNs = 0, changedNs = 0;
    bool settled = true;  // not compared

    bool operator==(const IniFileStamp& o) const
    {
        return readable == o.readable && device == o.device && inode == o.inode && size == o.size &&
               modifiedNs == o.modifiedNs && changedNs == o.changedNs;
    }
    bool operator!=(const IniFileStamp& o) const { return !(*this == o); }
};

// fileName (such as kVeltroIniName) in the library's directory, looked at with stat:
// never opened, so nothing waits on a FIFO there.
IniFileStamp StampOfIniFile(const char* fileName);
