// Removal of old files (logs, dumps) by a name pattern whose only wildcard is '*'.
#pragma once

#include <cstdint>
#include <ctime>

// Splits pathPattern (length characters, at most 1000) at its last '/' into a folder and
// a file pattern and removes every regular file of the folder whose name matches and
// whose modification date (UTC, a month counted as 30 days and a year as 360) is at
// least days old. Links are never followed nor removed, and a folder that is itself a
// link removes nothing. Returns 0; -1, with a line on the standard output, when the
// length is over 1000.
int32_t DeleteOldFiles(const char* pathPattern, uint32_t length, int32_t days);
// The same with "now" given, for a fixed clock.
int32_t DeleteOldFilesAt(const char* pathPattern, uint32_t length, int32_t days, time_t now);

// 1 when the parts of name before and after its first '.' match the parts of pattern
// before and after its first '.'; a name or pattern without '.' never matches.
int32_t MatchFileName(const char* pattern, const char* name);

// 1 when part matches pattern, where '*' stands for any run of characters (also none)
// and every other character for itself.
int32_t MatchWildcard(const char* pattern, const char* part);
