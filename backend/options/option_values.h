// Reading and storing option values: the getters and plain setters the option rows
// share, and the two kinds of constraint a row points its descriptor at.
#pragma once

#include <sane/sane.h>

#include "backend/backend_records.h"

// The word a set action carries; 0 for none (a button).
SANE_Word WordOf(const void* value);

// Groups and buttons carry no value.
SANE_Status GetNothing(const Qorvane_Scanner* s, int option, void* value);
SANE_Status GetWord(const Qorvane_Scanner* s, int option, void* value);
// A word array (the gamma tables), the descriptor's size in bytes.
SANE_Status GetWords(const Qorvane_Scanner* s, int option, void* value);
// The string with its terminator; an empty one when none was stored.
SANE_Status GetString(const Qorvane_Scanner* s, int option, void* value);

// Store the value and nothing else.
SANE_Status SetWord(Qorvane_Scanner* s, int option, void* value, SANE_Int* reload);
SANE_Status SetString(Qorvane_Scanner* s, int option, void* value, SANE_Int* reload);

// Replaces a string option's value by a copy of text; SANE_STATUS_NO_MEM keeps the old.
SANE_Status ReplaceStringValue(Qorvane_Scanner* s, int option, const char* text);

void RangeConstraint(SANE_Option_Descriptor& d, const SANE_Range* range);
void ListConstraint(SANE_Option_Descriptor& d, const SANE_String_Const* list);
