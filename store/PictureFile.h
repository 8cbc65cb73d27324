// Reading one concealed picture file into a picture, without any window. The file is read once and
// revealed in memory; the revealed bytes are offered to the readers in the collection's order (PNG,
// GIF, then JPEG). The file is never written, renamed or locked, so nothing that happens during a read
// can damage it.
#pragma once

#include "store/CollectionRules.h"

#include <string>

class TPicture;

// Reads the concealed picture file at P into picture and returns the rule of the reader that took it.
// When the file cannot be read or no reader accepts it, picture keeps what it held and the result is
// nullptr. A file shorter than 11 bytes raises EInOutError ("<P>: Read beyond end of file").
const TReaderRule* ReadConcealedPicture(const std::string& P, TPicture& picture);
