// Reading one concealed picture file, without any window: the one read every show, look and read-ahead
// goes through. The file is read once and revealed in memory; the revealed bytes are offered to the
// readers in the collection's order (PNG, GIF, then JPEG) in a decoder process. The file is never
// written, renamed or locked, so nothing that happens during a read can damage it.
#pragma once

#include "platform/files/SharedBytes.h"
#include "store/CollectionRules.h"
#include "store/PictureCache.h"

#include <functional>
#include <string>

class TPicture;

// What a read is for. Every read takes the same steps; this says how far, and what each step does.
enum class TReadPurpose {
    Show,      // the picture asked for on show: waits for a read-ahead of it under way; a file shorter
               // than 11 bytes raises EInOutError ("<P>: Read beyond end of file")
    KeptOnly,  // the kept picture alone: one stat, and the picture kept for the file as it is now is on
               // show from then on; it never reads the file, never waits and never raises
    Ahead,     // read ahead of its show: kept and nothing more; a picture whose header says it cannot be
               // kept beside the one on show is left undecoded (its show decodes it); nothing raises
};

// Reads the concealed picture file at P for purpose, through cache when one is given, in this order:
// the file's identity (one stat); the picture kept for the file as it is now, if any; the bytes, read
// once; revealed; decoded; and kept for the next show, but only when the bytes were read from the very
// file the stat saw. Failures are never kept, so each show of a failing file raises or fails exactly as
// a read without a cache does. The result has no graphic when nothing was read, no reader took the
// bytes or the picture was left for its show. beforeRead, when set, runs once the identity is taken and
// before the bytes are read (a test seam).
TDecodedPicture ReadPicture(const std::string& P, TReadPurpose purpose, TPictureCache* cache,
                            const std::function<void(const std::string&)>& beforeRead = {});

// The read for a show without a cache, into a picture holder: the reader that took the file, or
// nullptr when the file cannot be read or no reader accepts it (picture keeps what it held).
const TPictureFormat* ReadConcealedPicture(const std::string& P, TPicture& picture);
// The decode step alone: revealed bytes offered to the readers in the collection's order, in a decoder
// process; the first that accepts them fills picture and its rule is returned. nullptr when none does
// (or the decoder failed on them), and picture keeps what it held.
const TPictureFormat* DecodeRevealedPicture(TSharedBytes& bytes, TPicture& picture);
