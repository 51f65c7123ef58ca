// Bounded reads of the inquiry data a scanner sent. Offsets, counts and texts inside the
// data come from the device: anything that points beyond the kept bytes counts as
// absent, and text scans stop at the end of the data.
#pragma once

#include "driver/device/transport/wire_bytes.h"
#include "qv/qv_types.h"

class InquiryView {
public:
    InquiryView(const BYTE* pData, DWORD dwLength) : pData_(pData), dwLength_(pData ? dwLength : 0) {}

    DWORD Length() const { return dwLength_; }

    // Byte n; 0 beyond the kept data.
    BYTE Byte(DWORD n) const { return n < dwLength_ ? pData_[n] : 0; }
    // Big-endian words and triples; bytes beyond the kept data read as 0.
    WORD Word(DWORD n) const { return static_cast<WORD>((Byte(n) << 8) | Byte(n + 1)); }
    DWORD Triple(DWORD n) const
    {
        return (static_cast<DWORD>(Byte(n)) << 16) | (static_cast<DWORD>(Byte(n + 1)) << 8) |
               Byte(n + 2);
    }
    bool Bit(DWORD n, int bit) const { return (Byte(n) >> bit) & 1; }

    // The position that the offset word at n names; false when it is 0 (absent) or lies
    // beyond the kept data.
    bool OffsetAt(DWORD n, DWORD* pdwPosition) const
    {
        DWORD dwPosition = Word(n);
        if (dwPosition == 0 || dwPosition >= dwLength_) return false;
        *pdwPosition = dwPosition;
        return true;
    }

    // The zero-terminated text at the offset word n: its start and its length, ended by
    // a zero byte or by the end of the data. An absent text has length 0.
    DWORD TextAt(DWORD n, const BYTE** ppText) const
    {
        DWORD dwPosition = 0;
        *ppText = nullptr;
        if (!OffsetAt(n, &dwPosition)) return 0;
        *ppText = pData_ + dwPosition;
        DWORD dwLength = 0;
        while (dwPosition + dwLength < dwLength_ && pData_[dwPosition + dwLength] != 0) ++dwLength;
        return dwLength;
    }

    // A count byte at the offset word n followed by that many entries of dwEntrySize
    // bytes: the entries and how many of them lie within the data (0 when absent).
    DWORD TableAt(DWORD n, DWORD dwEntrySize, const BYTE** ppEntries) const
    {
        DWORD dwPosition = 0;
        *ppEntries = nullptr;
        if (!OffsetAt(n, &dwPosition)) return 0;
        DWORD dwCount = pData_[dwPosition];
        DWORD dwRoom = (dwLength_ - dwPosition - 1) / dwEntrySize;
        *ppEntries = pData_ + dwPosition + 1;
        return dwCount < dwRoom ? dwCount : dwRoom;
    }

private:
    const BYTE* pData_;
    DWORD dwLength_;
};
