// The scanner sends and expects big-endian multi-byte values; these convert between
// its order and the host's (the same call serves both directions). The pointer forms
// work in place and accept unaligned fields of byte-packed records.
#pragma once

#include <cstring>
#include <type_traits>

#include "qv/qv_types.h"

namespace byte_order_detail {

template <typename T>
inline T FromBigEndian(T value)
{
    static_assert(std::is_unsigned<T>::value, "unsigned values only");
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return value;
#else
    if constexpr (sizeof(T) == 2) return __builtin_bswap16(value);
    else if constexpr (sizeof(T) == 4) return __builtin_bswap32(value);
    else return __builtin_bswap64(value);
#endif
}

template <typename T>
inline T FromBigEndianInPlace(T* pValue)
{
    T value;
    std::memcpy(&value, pValue, sizeof value);
    value = FromBigEndian(value);
    std::memcpy(pValue, &value, sizeof value);
    return value;
}

} // namespace byte_order_detail

inline DWORD DeviceToHostDWORD(DWORD value) { return byte_order_detail::FromBigEndian(value); }
inline WORD DeviceToHostWORD(WORD value) { return byte_order_detail::FromBigEndian(value); }

inline void DeviceToHostDWORDPtr(DWORD* pValue) { byte_order_detail::FromBigEndianInPlace(pValue); }
inline void DeviceToHostWORDPtr(WORD* pValue) { byte_order_detail::FromBigEndianInPlace(pValue); }
// Converts in place and returns the converted value.
inline QWORD DeviceToHostQWORDPtr(QWORD* pValue) { return byte_order_detail::FromBigEndianInPlace(pValue); }
