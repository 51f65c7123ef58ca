// QVObj: the non-polymorphic base of the scanner, I/O and imprinter objects. It carries
// the object's last status code (0 or a negative driver code) and the code texts.
#pragma once

#include <cstdint>

struct QvErrorText {
    int32_t lCode;
    char szText[32];
};

class QVObj {
public:
    QVObj() : lLastStatusCode(0), dwReserved(0) {}
    ~QVObj() {}

    // 33 rows; the row with code kErrorTableEnd and an empty text ends the table.
    static const QvErrorText ErrorTable[33];
    static constexpr int32_t kErrorTableEnd = 65535;

    int32_t lLastStatusCode;
    uint32_t dwReserved; // always 0
};
