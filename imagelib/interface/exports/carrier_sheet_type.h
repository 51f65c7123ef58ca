// The carrier-sheet type that product identification hands to the carrier-sheet engine.
#pragma once

// doSet 0 or less only reads the stored type; otherwise stores type (32 or more is
// stored as 0). Returns the stored type.
int m2sSetCarrierSheetType(int doSet, unsigned type);
