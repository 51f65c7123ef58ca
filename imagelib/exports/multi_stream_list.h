// MultiStreamList: the outputs of the last MultiStream call that GetMultipleImage has not
// handed out yet, in the order they were made (the gray image before the 1-bit image).
// Process-wide; callers serialise their calls.
#pragma once

#include <cstdint>
#include <list>

struct MultiStreamNode {
    uint8_t* Data = nullptr;  // library block: the raw image or its Group 4 block
    int32_t Width = 0, Height = 0, BytesPerLine = 0;
    uint8_t Type = 0;     // OutMode bit this output answers: 1 one-bit, 2 gray
    uint64_t Bytes = 0;   // bytes of Data handed out: the raw image or the coded length
};

std::list<MultiStreamNode>& MultiStreamList();

// Releases every node's image and empties the list.
void FreeMultiStreamList();

// GetMultipleImage serves one store, the outputs of the last producer's page: this list
// or the documents of the library's multi-crop store. A producer's page (MultiStream, a
// flatbed page over the library's store) begins by emptying both, so no output of an
// older page is ever handed out as one of the new page; so does the last TerminateLib.
void DropMultipleImageOutputs();
