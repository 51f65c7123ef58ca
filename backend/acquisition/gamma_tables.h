// The four 256-entry tables sent with a job (intensity, red, green, blue): the front
// end's own tables, a default curve when it set none, and brightness and contrast.
#pragma once

#include <cstdint>

#include "backend/backend_records.h"

// T = the curve of brightness b and contrast c (each about -127 to 127) followed by the
// gamma g (in hundredths; 100 is linear, 0 clears the table).
void BuildGammaTable(int T[256], int b, int c, int g);

// out[i] = U[D[BC[i]]]: U the front end's channel (or intensity) table, or the identity
// when it set none; D the default curve (gamma 180) when useDefaults, else linear; BC
// the brightness and contrast curve.
void BuildAPIGammaTable(uint8_t out[256], bool useDefaults, const SANE_Int intensity[256],
                        const SANE_Int channel[256], int b, int c);

// Builds the job's tables from the options into s->GammaTable_bak; the tables to send
// are those, or the identity in lineart (binarisation happens afterwards on gray).
void BuildJobGammaTables(Qorvane_Scanner* s, uint8_t sent[4][256]);
