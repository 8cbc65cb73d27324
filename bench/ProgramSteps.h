// The program's own steps of reading a concealed picture into a picture holder, one call each, for
// benchmarks that time them apart. They call exactly what ReadPictureFile calls, in its order.
#pragma once

#include <cstdint>
#include <vector>

class TPicture;

// The readers in the program's order (PNG, then GIF, then JPEG) on revealed bytes; the first that
// accepts them fills picture. Raises the JPEG reader's error when none does.
void DecodeAsTheProgramDoes(const std::vector<std::uint8_t>& bytes, TPicture& picture);
