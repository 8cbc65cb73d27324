#include "store/PictureFile.h"

#include "platform/base/Exceptions.h"
#include "platform/files/FileSystem.h"
#include "platform/formats/Picture.h"
#include "platform/decoding/PictureDecoding.h"
#include "store/Concealment.h"
#include "store/PictureCache.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The readers' registry names, in the collection's order.
std::array<std::string_view, kReaderOrder.size()> ReaderNames()
{
    std::array<std::string_view, kReaderOrder.size()> names{};
    for (std::size_t i = 0; i < kReaderOrder.size(); ++i)
        names[i] = kReaderOrder[i].Extension;
    return names;
}

// The file's bytes, revealed, or nothing to show (missing, unreadable or not a file at all). A file
// shorter than 11 bytes raises as it always has. read, when given, learns which file the bytes are from.
std::optional<TSharedBytes> ReadRevealed(const std::string& P, bool raiseShort, TReadIdentity* read = nullptr)
{
    TSharedBytes bytes;
    TReadIdentity ignored;
    try {
        bytes = ReadWholeFileShared(P, read != nullptr ? *read : ignored);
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

const TReaderRule* RuleOf(const TDecodeOutcome& outcome)
{
    return outcome.Verdict == TDecodeVerdict::Decoded ? &kReaderOrder[outcome.Reader] : nullptr;
}

}  // namespace

const TReaderRule* ReadConcealedPicture(const std::string& P, TPicture& picture)
{
    std::optional<TSharedBytes> bytes = ReadRevealed(P, true);
    return bytes ? DecodeRevealedPicture(*bytes, picture) : nullptr;
}

const TReaderRule* DecodeRevealedPicture(TSharedBytes& bytes, TPicture& picture)
{
    // A reader's refusal, and a decoder that failed on the bytes, alike mean that no reader took them.
    return RuleOf(DecodeInDecoder(bytes, ReaderNames(), picture));
}

namespace {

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

TCachedPicture Kept(const TPicture& picture, const TReaderRule* reader)
{
    return TCachedPicture{std::shared_ptr<const TGraphic>(picture.Graphic()->Clone()), reader};
}

}  // namespace

const TReaderRule* ShowKeptPicture(const std::string& P, TPicture& picture, TPictureCache& cache)
{
    TFileIdentity identity;
    if (!FileIdentity(P, identity))
        return nullptr;
    const std::optional<TCachedPicture> kept = cache.Find(P, identity);
    if (!kept)
        return nullptr;
    cache.SetOnShow(P);
    picture.Assign(*kept->Graphic);
    return kept->Reader;
}

const TReaderRule* ReadConcealedPicture(const std::string& P, TPicture& picture, TPictureCache& cache,
                                        const std::function<void(const std::string&)>& beforeRead)
{
    cache.SetOnShow(P);
    cache.WaitForDecode(P);
    const std::int64_t clock = FileClockNow();
    TFileIdentity identity;
    if (!FileIdentity(P, identity)) {
        cache.Forget(P);
        return ReadConcealedPicture(P, picture);  // gone or no file: fails as a read always has
    }
    if (const std::optional<TCachedPicture> kept = cache.Find(P, identity)) {
        picture.Assign(*kept->Graphic);
        return kept->Reader;
    }
    cache.CountDecode();
    if (beforeRead)
        beforeRead(P);
    TReadIdentity read;
    std::optional<TSharedBytes> bytes = ReadRevealed(P, true, &read);
    const TReaderRule* reader = bytes ? DecodeRevealedPicture(*bytes, picture) : nullptr;
    if (reader != nullptr && MayKeep(identity, read, clock))
        cache.Keep(P, identity, Kept(picture, reader));
    return reader;
}

void ReadConcealedPictureAhead(const std::string& P, TPictureCache& cache,
                               const std::function<void(const std::string&)>& beforeRead)
{
    const std::int64_t clock = FileClockNow();
    TFileIdentity identity;
    if (!FileIdentity(P, identity) || cache.Holds(P, identity))
        return;
    if (beforeRead)
        beforeRead(P);
    // Read and revealed as a show reads it; a file that fails here fails its show too.
    TReadIdentity read;
    std::optional<TSharedBytes> bytes = ReadRevealed(P, false, &read);
    if (!bytes)
        return;
    // A picture that could not be kept beside the one on show would be decoded for nothing, and for a
    // while would take its memory twice over: its show decodes it instead. Its header is read in the
    // decoder, which leaves it undecoded.
    TPicture picture;
    const TDecodeOutcome outcome = DecodeInDecoder(*bytes, ReaderNames(), picture, cache.KeepableBytes(P));
    if (outcome.Verdict == TDecodeVerdict::TooLarge)
        return;
    cache.CountDecode();
    const TReaderRule* reader = RuleOf(outcome);
    *bytes = TSharedBytes();
    if (reader != nullptr && MayKeep(identity, read, clock))
        cache.Keep(P, identity, Kept(picture, reader));
}
