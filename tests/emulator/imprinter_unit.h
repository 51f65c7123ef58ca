// The emulated post-imprinter: its status, information and own NVM record, and the
// records the host sends it (head, motor, mode, blocks, clock, parameters). Every send
// leaves a line in the exchange log saying what the imprinter now does.
#pragma once

#include <cstdint>
#include <string>

#include "tests/emulator/in_pipe.h"

namespace pelvox::emulator {

class ImprinterUnit {
public:
    explicit ImprinterUnit(bool present);

    // Imprinter data-type codes: 0x0200-0x0207 and 0x020B-0x020D.
    static bool Handles(uint16_t code);

    // The answer to a read, or empty when the code has no record to read.
    Bytes Read(uint16_t code, uint16_t ctrl, uint32_t length) const;
    // Takes a sent record; false for one the imprinter refuses (short or malformed).
    // *logText says what the imprinter does now.
    bool Send(uint16_t code, const uint8_t* data, size_t length, std::string* logText);

private:
    bool present_;
    bool headOn_ = false;
    int motor_ = 0;  // the last motor record's byte 7
    Bytes nvm_;
};

}  // namespace pelvox::emulator
