// The program's own steps of reading a concealed picture into a picture holder, one call each, for
// benchmarks that time them apart: the decode is the store's own, the readers in the collection's order.
#pragma once

#include <cstdint>
#include <vector>

class TPicture;

// The readers in the collection's order on revealed bytes; the first that accepts them fills picture.
// Raises when none does, so that a benchmark never times a picture that was not shown.
void DecodeAsTheProgramDoes(const std::vector<std::uint8_t>& bytes, TPicture& picture);
