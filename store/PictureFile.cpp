#include "store/PictureFile.h"

#include "platform/base/Exceptions.h"
#include "platform/decoding/PictureDecoding.h"
#include "platform/files/FileSystem.h"
#include "platform/formats/Picture.h"
#include "store/Concealment.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace {

// The file's bytes, revealed, or nothing to show (missing, unreadable or not a file at all). A file
// shorter than 11 bytes raises when raiseShort says so. read learns which file the bytes are from.
std::optional<TSharedBytes> ReadRevealed(const std::string& P, bool raiseShort, TReadIdentity& read)
{
    TSharedBytes bytes;
    try {
        bytes = ReadWholeFileShared(P, read);
    } catch (const EInOutError&) {
        return std::nullopt;
    }
    if (bytes.Size() < kConcealedMinimumSize) {
        if (raiseShort)
            throw EInOutError(P + ": Read beyond end of file");
        return std::nullopt;
    }
    ToggleConcealment(bytes.Bytes());  // reveal the copy; the file itself stays concealed
    return bytes;
}

// Whether a picture read from the file at identity (path stat taken at clock or later, read after it)
// may be kept: the descriptor the bytes came from must be that very file, opened and after its last
// byte alike, and it must have last changed in an earlier tick of the file system's clock. The path
// alone could name another file by the time of the read (a folder exchanged and back again). A change
// in the very tick of the read could leave every field of the identity as it was; such a file is read
// anew at its next show instead.
bool MayKeep(const TFileIdentity& identity, const TReadIdentity& read, std::int64_t clock)
{
    return identity.ChangedNs < clock && read.Known && read.Opened == identity && read.Read == identity;
}

}  // namespace

TDecodedPicture ReadPicture(const std::string& P, TReadPurpose purpose, TPictureCache* cache,
                            const std::function<void(const std::string&)>& beforeRead)
{
    const bool show = purpose == TReadPurpose::Show;
    if (cache != nullptr && show) {
        cache->SetOnShow(P);
        cache->WaitForDecode(P);  // a read-ahead of P under way: its picture, not a second decode
    }

    // Identity, and the picture kept for the file as it is now.
    const std::int64_t clock = FileClockNow();
    TFileIdentity identity;
    const bool identified = cache != nullptr && FileIdentity(P, identity);
    if (cache != nullptr && !identified) {
        if (!show)
            return {};
        cache->Forget(P);  // gone or no file: read on, to fail as a read always has
    }
    if (identified && purpose == TReadPurpose::Ahead && cache->Holds(P, identity))
        return {};
    if (identified && purpose != TReadPurpose::Ahead) {
        if (const std::optional<TDecodedPicture> kept = cache->Find(P, identity)) {
            if (purpose == TReadPurpose::KeptOnly)
                cache->SetOnShow(P);
            return *kept;
        }
    }
    if (purpose == TReadPurpose::KeptOnly)
        return {};

    // Bytes, revealed.
    if (identified && show)
        cache->CountDecode();  // a show counts every read it begins, one that raises included
    if (beforeRead)
        beforeRead(P);
    TReadIdentity read;
    std::optional<TSharedBytes> bytes = ReadRevealed(P, show, read);
    if (!bytes)
        return {};

    // Decoded. A picture read ahead that could not be kept beside the one on show would be decoded for
    // nothing, and for a while would take its memory twice over: its header is read in the decoder,
    // which leaves it undecoded.
    std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max();
    if (purpose == TReadPurpose::Ahead)
        maxBytes = cache->KeepableBytes(P);
    const TCollectionReaders readers = CollectionReaders();
    TPicture picture;
    const TDecodeOutcome outcome = DecodeInDecoder(*bytes, readers.Names, picture, maxBytes, P);
    *bytes = TSharedBytes();  // the bytes' memory goes before the picture is kept
    if (outcome.Verdict == TDecodeVerdict::TooLarge)
        return {};
    if (identified && !show)
        cache->CountDecode();
    if (outcome.Verdict != TDecodeVerdict::Decoded)
        return {};

    // Kept.
    TDecodedPicture decoded{std::shared_ptr<const TGraphic>(picture.Graphic()->Clone()),
                            readers.Formats[outcome.Reader]};
    if (identified && MayKeep(identity, read, clock))
        cache->Keep(P, identity, decoded);
    return decoded;
}

const TPictureFormat* ReadConcealedPicture(const std::string& P, TPicture& picture)
{
    const TDecodedPicture read = ReadPicture(P, TReadPurpose::Show, nullptr);
    if (read.Graphic != nullptr)
        picture.Assign(*read.Graphic);
    return read.Reader;
}

const TPictureFormat* DecodeRevealedPicture(TSharedBytes& bytes, TPicture& picture)
{
    // A reader's refusal, and a decoder that failed on the bytes, alike mean that no reader took them.
    const TCollectionReaders readers = CollectionReaders();
    const TDecodeOutcome outcome = DecodeInDecoder(bytes, readers.Names, picture);
    return outcome.Verdict == TDecodeVerdict::Decoded ? readers.Formats[outcome.Reader] : nullptr;
}
