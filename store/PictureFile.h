// Reading one concealed picture file into a picture, without any window. The file is read once and
// revealed in memory; the revealed bytes are offered to the readers in the collection's order (PNG,
// GIF, then JPEG). The file is never written, renamed or locked, so nothing that happens during a read
// can damage it.
#pragma once

#include "platform/files/SharedBytes.h"
#include "store/CollectionRules.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TPicture;
class TPictureCache;

// Reads the concealed picture file at P into picture and returns the rule of the reader that took it.
// When the file cannot be read or no reader accepts it, picture keeps what it held and the result is
// nullptr. A file shorter than 11 bytes raises EInOutError ("<P>: Read beyond end of file").
const TReaderRule* ReadConcealedPicture(const std::string& P, TPicture& picture);
// Offers revealed bytes to the readers in the collection's order, in a decoder process; the first that
// accepts them fills picture and its rule is returned. nullptr when none does (or the decoder failed
// on them), and picture keeps what it held.
const TReaderRule* DecodeRevealedPicture(TSharedBytes& bytes, TPicture& picture);

// The same read through cache: the file is looked at with one stat, and the picture kept for it is
// shown when the file is still the one it was read from; otherwise the file is read and decoded as
// above (after any decode of P under way has ended) and the picture kept for the next show. Failures
// are never kept, so each show of a failing file raises or keeps the old picture exactly as above.
// The picture is kept only when the bytes were read from the very file the stat saw (the descriptor
// read says so). beforeRead, when set, runs once the file's identity is taken and before its bytes are
// read (a test seam).
const TReaderRule* ReadConcealedPicture(const std::string& P, TPicture& picture, TPictureCache& cache,
                                        const std::function<void(const std::string&)>& beforeRead = {});
// Only the first step of that read: the picture kept for P, when its file is still the one it was
// read from, goes into picture and is on show from now on. One stat; it never reads the file, never
// waits and never raises. nullptr when nothing is kept for the file as it is now (picture untouched).
const TReaderRule* ShowKeptPicture(const std::string& P, TPicture& picture, TPictureCache& cache);

// Reads and decodes P into cache alone, ahead of its show. Nothing is kept when the file cannot be
// shown or changed while it was read; no error escapes (the show raises it, if any). A picture whose
// header says it cannot be kept beside the one on show is read but not decoded (its show decodes it).
// beforeRead, when
// set, runs once the file's identity is taken and before its bytes are read (a test seam).
void ReadConcealedPictureAhead(const std::string& P, TPictureCache& cache,
                               const std::function<void(const std::string&)>& beforeRead = {});
