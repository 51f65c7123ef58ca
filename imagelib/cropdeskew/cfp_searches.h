// Searches of the continuous-form cutter over its profiles: the stretch where a windowed
// sum reaches a threshold, the row of evenly spaced holes, and two line filters kept
// beside them. Results: 1, or -2 for wrong parameters.
#pragma once

// The profile must be readable halfWindow entries before 0 and after count - 1. Without
// a passing stretch of at least `minimum` entries: found 0, start 0, end count.
int cfpGetPosition(const int* profile, int count, int halfWindow, int threshold, int minimum,
                   int* found, int* start, int* end);

// Runs at or above threshold, of length in [minimum, maximum), are holes; the position
// lies midway between the holes-th and the next hole's centres, found only when the
// spacing stays within half the running mean. Outputs untouched when none.
int cfpSeekHolePos(const int* profile, int count, int holes, int threshold, int minimum,
                   int maximum, int* found, int* position, int* length);

// Iterated three-entry minimum (dilate) and maximum (erode) of a line.
int cfpDilateLine(const int* source, int* destination, int count, int iterations);
int cfpErodeLine(const int* source, int* destination, int count, int iterations);
