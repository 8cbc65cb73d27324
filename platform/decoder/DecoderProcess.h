// The decoder process's own work: it takes requests from its socket, runs the readers of the picture
// format registry on the bytes it is sent, and answers with the picture's pixels in a sealed memory
// file. It runs confined (DecoderConfinement.h) and ends when the program closes the socket.
#pragma once

// The entry of a freshly forked decoder, whose end of its socket is forkedSocket: its first lines
// confine the process, and then it serves requests until the program goes.
[[noreturn]] void ServeDecodeRequests(int forkedSocket);
