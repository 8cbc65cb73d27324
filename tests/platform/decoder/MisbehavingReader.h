// A reader for test builds only: it decodes PNG like the real one, except for bytes that begin with
// kMisbehave, on which it does what the line names, as a reader taken over by a crafted picture
// might: "open PATH", "socket PATH", "exec PATH", "fork PATH", "write", "segfault", "spin", "hang", or
// "lie-size", "lie-stride", "lie-reader", "lie-unsealed" (a forged answer on the decoder's socket).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kMisbehave = "FRIMBLE-MISBEHAVE ";
// The descriptor that the test's main opens on a file before the decoders start, and that no decoder
// is given: "write" writes to it and to every other descriptor but the decoder's socket.
inline constexpr int kNotGivenDescriptor = 40;

// Registers the reader under "png", in front of the real one. Call before the decoders start.
void InstallMisbehavingReader();

// Revealed bytes that make the reader misbehave: the magic line, then the action and its argument.
std::vector<std::uint8_t> Misbehaviour(const std::string& action, const std::string& argument = "");
