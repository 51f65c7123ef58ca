// The scanner sends and expects big-endian multi-byte values; these convert between
// its order and the host's (the same call serves both directions). The pointer forms
// work in place and accept unaligned fields of byte-packed records.
#pragma once

#include <cstring>

#include "driver/support/qv_types.h"

inline DWORD DeviceToHostDWORD(DWORD value)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return value;
#else
    return __builtin_bswap32(value);
#endif
}

inline WORD DeviceToHostWORD(WORD value)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return value;
#else
    return __builtin_bswap16(value);
#endif
}

inline QWORD DeviceToHostQWORD(QWORD value)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return value;
#else
    return __builtin_bswap64(value);
#endif
}

inline void DeviceToHostDWORDPtr(DWORD* pValue)
{
    DWORD value;
    std::memcpy(&value, pValue, sizeof value);
    value = DeviceToHostDWORD(value);
    std::memcpy(pValue, &value, sizeof value);
}

inline void DeviceToHostWORDPtr(WORD* pValue)
{
    WORD value;
    std::memcpy(&value, pValue, sizeof value);
    value = DeviceToHostWORD(value);
    std::memcpy(pValue, &value, sizeof value);
}

// Converts in place and returns the converted value.
inline QWORD DeviceToHostQWORDPtr(QWORD* pValue)
{
    QWORD value;
    std::memcpy(&value, pValue, sizeof value);
    value = DeviceToHostQWORD(value);
    std::memcpy(pValue, &value, sizeof value);
    return value;
}
