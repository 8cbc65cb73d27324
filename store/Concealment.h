// The concealment of picture files: bytes 1 to 10 of a PNG, GIF or JPEG file are rearranged by one
// fixed permutation that is its own inverse and leaves none of the ten in place, so the same step
// conceals and reveals. Every picture file of a collection is concealed with this one constant.
#pragma once

#include "store/CollectionRules.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

// kConcealmentPermutation[i - 1] is the position whose byte goes to position i (i from 1 to 10).
inline constexpr std::array<int, 10> kConcealmentPermutation = {6, 9, 7, 10, 8, 1, 3, 5, 2, 4};

// Applies the permutation to the file at Path in place, writing the ten bytes in one write call.
// Does nothing when the file cannot be opened for reading and writing; raises EInOutError
// ("<Path>: Read beyond end of file") when it is shorter than 11 bytes, and when a read or write fails.
void ToggleConcealment(const std::string& Path);

// Applies the permutation to a copy of a file held in memory. Raises EInOutError
// ("Read beyond end of file") when the bytes are fewer than 11.
void ToggleConcealment(std::span<std::uint8_t> bytes);
