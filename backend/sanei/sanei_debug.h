// The backend's debug facility: a level per backend name from the environment, and
// messages to standard error prefixed with the backend name.
#pragma once

#include <cstdarg>

// Level of this backend, read from SANE_DEBUG_PELVOX_ADV by sane_pelvox_adv_init.
extern int sanei_debug_pelvox_adv;

// Sets *level_var from the variable SANE_DEBUG_<BACKEND> (upper case); 0 when the
// variable is unset or holds no number. Notes whether standard error is open.
void sanei_init_debug(const char* backend, int* level_var);

// Writes "[backend] message" to standard error when level <= max_level, unless descriptor
// 2 was closed at sanei_init_debug (or at the first message): whatever the front end
// opens there later is not its stderr.
void sanei_debug_msg(int level, int max_level, const char* backend, const char* fmt,
                     va_list ap);

void sanei_debug_pelvox_adv_call(int level, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));

#define DBG sanei_debug_pelvox_adv_call
