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
