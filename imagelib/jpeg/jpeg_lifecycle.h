// What the library lifecycle (InitializeLib, TerminateLib) calls of the JPEG codec:
// jpgReset(NULL, 1) releases every codec job; the stop hooks mark coder and decoder idle.
#pragma once

#include <cstdint>

void jpgReset(uint8_t* pbyImageId, int64_t bAll);
void jpgDecoderStop();
void jpgEncoderStop();
