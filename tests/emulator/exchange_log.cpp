/*
 * Collects one line per exchange in a single process-wide log and, when a file is open, writes the
 * same line there under the same lock, so that memory and file keep one order.
 */
#include "tests/emulator/exchange_log.h"

#include <cstdlib>

namespace pelvox::emulator {

ExchangeLog& ExchangeLog::Instance()
{
    // Never destroyed: devices may log from threads that outlive static destruction.
    static ExchangeLog* log = new ExchangeLog;
    return *log;
}

ExchangeLog::ExchangeLog()
{
    if (const char* path = std::getenv("PELVOX_EMULATOR_LOG"); path && *path) file_ = std::fopen(path, "a");
}

void ExchangeLog::Add(const std::string& serial, const std::string& line)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string entry = serial + " " + line + "\n";
    text_ += entry;
    if (file_) {
        std::fputs(entry.c_str(), file_);
        // Flushed at each entry, so the file holds it even if the test process dies next.
        std::fflush(file_);
    }
}

std::string ExchangeLog::Text()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

void ExchangeLog::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    text_.clear();
}

}  // namespace pelvox::emulator
