/*
 * Brackets an operation in the log: construction reads the clock and writes the entry line, Out
 * writes the exit line and the milliseconds since construction. Nothing is logged on destruction,
 * so an exit path must call Out itself.
 */
#include "imagelib/multicrop/mcd_log.h"

McdTrace::McdTrace(uint32_t level, const char* indent, const char* tag, const char* file,
                   int line)
    : level_(level), indent_(indent), tag_(tag) {
  MGetTickCount(&start_);
  MDBG(level_, "", indent_, "\n =>In %s <%s> \n [%s:%d]  \n", file, tag_, file, line);
}

void McdTrace::Out(const char* file, int line) {
  MDBG(level_, "", indent_, "\n <=Out %s <%s> \n [%s:%d]  \n", file, tag_, file, line);
  int64_t end = 0;
  MGetTickCount(&end);
  MDBG(kMcdLogTime, "", indent_, "\n[%s:%d] Time=%ld ms\n", file, line,
       static_cast<long>(end - start_));
}

void McdMarker(const char* text) { MDBG(2, "", "", "\n[%s]\n", text); }
