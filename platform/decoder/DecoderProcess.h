// The decoder process's own work: it takes requests from its socket, runs the readers of the picture
// format registry on the bytes it is sent, and answers with the picture's pixels in a sealed memory
// file. It runs confined (DecoderConfinement.h) and ends when the program closes the socket.
#pragma once

// Each decode may take this much processor time, and at most four times it as time on the clock,
// before the decoder is ended (by its own timer: the program need not be there to end it).
inline constexpr int kDecodeSeconds = 5;

[[noreturn]] void ServeDecodeRequests(int socket);
