// Small picture fixtures for tests: pictures made on the spot in each format, and concealing them as
// the collection's files are.
#pragma once

#include "TestFiles.h"

#include <cstdint>
#include <string>
#include <vector>

// A picture of width x height: white with a black frame and a black diagonal, so that a wrong size,
// a swapped axis or a blank rendering shows. format is "png", "jpg" (Qt's writers) or "gif" (ImageMagick).
std::vector<std::uint8_t> MakePicture(int width, int height, const std::string& format);

// The bytes with their concealment applied (or undone: it is its own inverse).
std::vector<std::uint8_t> Concealed(std::vector<std::uint8_t> bytes);
