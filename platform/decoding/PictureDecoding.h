// Decoding pictures in decoder processes, never in the program: pictures come from anywhere, and a
// reader that a crafted file takes over finds itself in a confined process (decoder/) that can reach
// nothing, while the program checks every answer as it would check a file. At most two decoders run
// at once: one for threads at the normal priority, and one at the lowered priority for the threads
// that asked for it (the read-ahead), so a show never waits behind a read-ahead, nor competes with
// one on equal terms. One that crashes, is ended by its limits or answers wrongly on a picture makes
// that picture one no reader takes; one that had ended, was killed or fell silent is replaced, and a
// fresh one takes the request.
#pragma once

#include "platform/files/SharedBytes.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

class TPicture;

// Starts the decoder spawner. Call it first thing in main, before Qt and before any thread; without
// it every decode fails. False when it could not be started.
bool StartPictureDecoding();

enum class TDecodeVerdict {
    Decoded,   // a reader took the bytes; the picture holds what it decoded
    Refused,   // every reader refused them; Refusals say why
    TooLarge,  // its header says it takes more than was allowed; not decoded
    Failed,    // the decoder crashed, was ended, or answered wrongly; it has been replaced
};

struct TDecodeOutcome {
    TDecodeVerdict Verdict = TDecodeVerdict::Failed;
    std::size_t Reader = 0;             // Decoded: index into the readers asked
    std::vector<std::string> Refusals;  // per reader asked, in order ("" where none was given)
};

// Offers bytes (sealed here, if not yet) to the readers named (picture format registry names, at most
// four), in that order, in a decoder. On Decoded, picture holds the picture; otherwise it keeps what
// it held. A picture whose header says it takes more than maxDecodedBytes is not decoded. Raises
// EInOutError "<pictureName>: cannot decode: the picture decoder cannot be started" (without the name
// when none is given) when no decoder can be had at all.
TDecodeOutcome DecodeInDecoder(TSharedBytes& bytes, std::span<const std::string_view> readers, TPicture& picture,
                               std::uint64_t maxDecodedBytes = std::numeric_limits<std::uint64_t>::max(),
                               std::string_view pictureName = {});

// DecodedPictureBytes (formats/DecodedSize.h) worked out in a decoder: the header is parsed there too.
std::optional<std::uint64_t> DecodedSizeInDecoder(TSharedBytes& bytes);

// How many decoder processes have been started so far, and the ones running now (tests).
std::size_t DecodersStarted();
std::vector<pid_t> DecoderProcessIds();
