// Character-set conversion for the toolkit's wide and BIG5 debug writers.
#pragma once

#include <cstddef>
#include <cstdint>

// Converts inBytes bytes of in from one iconv charset to another into out (room bytes,
// always terminated). 0, -17 when the converter cannot be opened, -18 when the text
// does not convert or does not fit.
int32_t zrConvertText(const char* to, const char* from, const void* in, size_t inBytes, char* out,
                      size_t room);
