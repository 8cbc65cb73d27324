#include "store/PictureFile.h"

#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/Picture.h"
#include "platform/formats/DecodedSize.h"
#include "store/Concealment.h"
#include "store/PictureCache.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

const TReaderRule* ReadConcealedPicture(const std::string& P, TPicture& picture)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = ReadWholeFile(P);
    } catch (const EInOutError&) {
        return nullptr;  // missing, unreadable or not a file at all: nothing to show, the old picture stays
    }
    if (bytes.size() < kConcealedMinimumSize)
        throw EInOutError(P + ": Read beyond end of file");

    ToggleConcealment(bytes);  // reveal the copy; the file itself stays concealed
    return DecodeRevealedPicture(bytes, picture);
}

const TReaderRule* DecodeRevealedPicture(const std::vector<std::uint8_t>& bytes, TPicture& picture)
{
    for (const TReaderRule& reader : kReaderOrder) {
        // Each attempt either replaces the picture or leaves it untouched; a reader's refusal (or any
        // other failure of the attempt) only means the next format is tried.
        try {
            picture.LoadFromBytes(bytes, reader.Extension);
            return &reader;
        } catch (const std::exception&) {
        }
    }
    return nullptr;
}

namespace {

// Whether a picture read from the file at identity (stat taken at clock or later, read after it) may
// be kept: the file must still be what it was after the read, and it must have last changed in an
// earlier tick of the file system's clock. A change in the very tick of the read could leave every
// field of the identity as it was; such a file is read anew at its next show instead.
bool MayKeep(const std::string& P, const TFileIdentity& identity, std::int64_t clock)
{
    TFileIdentity after;
    return identity.ChangedNs < clock && FileIdentity(P, after) && after == identity;
}

TCachedPicture Kept(const TPicture& picture, const TReaderRule* reader)
{
    return TCachedPicture{std::shared_ptr<const TGraphic>(picture.Graphic()->Clone()), reader};
}

}  // namespace

const TReaderRule* ReadConcealedPicture(const std::string& P, TPicture& picture, TPictureCache& cache)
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
    const TReaderRule* reader = ReadConcealedPicture(P, picture);
    if (reader != nullptr && MayKeep(P, identity, clock))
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
    std::vector<std::uint8_t> bytes;
    try {
        bytes = ReadWholeFile(P);
    } catch (const EInOutError&) {
        return;
    }
    if (bytes.size() < kConcealedMinimumSize)
        return;
    ToggleConcealment(bytes);
    // A picture that could not be kept beside the one on show would be decoded for nothing, and for a
    // while would take its memory twice over: its show decodes it instead.
    if (const std::optional<std::uint64_t> size = DecodedPictureBytes(bytes);
        size &&
        (*size > std::numeric_limits<std::size_t>::max() || !cache.CouldKeep(P, static_cast<std::size_t>(*size))))
        return;
    cache.CountDecode();
    TPicture picture;
    const TReaderRule* reader = DecodeRevealedPicture(bytes, picture);
    bytes = {};
    if (reader != nullptr && MayKeep(P, identity, clock))
        cache.Keep(P, identity, Kept(picture, reader));
}
