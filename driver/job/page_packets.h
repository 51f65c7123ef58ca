// What the page end and the job end share when they walk the read pipes: header reads
// with their trace.
#pragma once

#include "driver/pipeline/pipe/packet_header.h"

class CExtPipe;

// Reads one header (waiting for it) and traces it with the side's prefix.
CExtPipe_PacketHeader ReadTracedHeader(CExtPipe* pPipe, const char* pszSide);
