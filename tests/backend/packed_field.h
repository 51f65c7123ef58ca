// Fields of byte-packed records are compared by value: gtest's assertions take their
// arguments by reference, which a misaligned packed field cannot bind to.
#pragma once

template <class T>
T Field(T value)
{
    return value;
}
