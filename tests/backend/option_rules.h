// What the SANE standard asks of one option: its descriptor's type, size, capabilities and
// constraint agree (a range with min <= max and quant >= 0), and its value lies within it.
#pragma once

#include <gtest/gtest.h>

#include <sane/sane.h>

#include <vector>

bool HasValue(const SANE_Option_Descriptor& d);

void ExpectConsistentDescriptor(const SANE_Option_Descriptor& d);

// The value read from the option lies within its size and constraint.
void ExpectValueWithinConstraint(const SANE_Option_Descriptor& d, const std::vector<SANE_Word>& v);
