// Entry, exit and timing lines of the multi-document engine's operations.
#pragma once
#include <cstdint>

#include "imagelib/services/logger.h"

constexpr uint32_t kMcdLogTime = 0x80000000;

// Writes the entry line of an operation at the given level and starts its clock.
class McdTrace {
 public:
  McdTrace(uint32_t level, const char* indent, const char* tag, const char* file, int line);
  // Exit line and elapsed milliseconds.
  void Out(const char* file, int line);

 private:
  uint32_t level_;
  const char* indent_;
  const char* tag_;
  int64_t start_ = 0;
};

#define MCD_FILE VeltroSourceName(__FILE__)

// A progress marker ("\n[%s]\n") of the detection steps. It goes to the library's log at
// level 2, never to standard output: a front end may be writing the scanned image there.
void McdMarker(const char* text);
