// Record of every exchange with the emulated devices, one line each, kept in memory for
// the in-process query and appended to the file named by PELVOX_EMULATOR_LOG when set.
// Line form: "<serial> <event> key=value ...", for example
//   "PVX0A01-0001 cmd E6 ctrl=0x1234 arg=0x00 status=2 sense=0/8003 info=0"
//   "PVX0A01-0001 read code=0x0000 len=262144 status=0"
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace pelvox::emulator {

class ExchangeLog {
public:
    static ExchangeLog& Instance();
    void Add(const std::string& serial, const std::string& line);
    std::string Text();
    void Clear();

private:
    ExchangeLog();
    std::mutex mutex_;
    std::string text_;
    FILE* file_ = nullptr;
};

}  // namespace pelvox::emulator
