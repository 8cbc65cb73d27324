/*
 * Judges bytes by decoding them as showing would: the revealed copy first, then the bytes as
 * given. Only when both fail does a signature match in either decide between damage and no
 * picture. A matching signature also picks which reader's refusal becomes the reason. The file
 * form reads once and turns a read error into Unreadable.
 */
#include "store/PictureCheck.h"

#include "platform/base/Exceptions.h"
#include "platform/files/FileSystem.h"
#include "platform/formats/Picture.h"
#include "platform/decoding/PictureDecoding.h"
#include "platform/files/SharedBytes.h"
#include "store/CollectionRules.h"
#include "store/Concealment.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace {

constexpr const char* kNoSignature = "not a PNG, GIF or JPEG picture";
// What a check says of bytes that ended their decoder (a crash, a limit, a false answer).
constexpr const char* kDecoderFailed = "its decoder failed on it (a damaged or crafted picture)";

// Which reader's refusal explains bytes that no reader takes: the one whose signature they start with.
// An index into the collection's readers, or nothing.
std::optional<std::size_t> SignatureReader(std::span<const std::uint8_t> bytes)
{
    // The index is later used into the decoder's Refusals, which were asked with these same
    // readers in this order.
    const TCollectionReaders readers = CollectionReaders();
    for (std::size_t i = 0; i < readers.Formats.size(); ++i) {
        const std::string_view signature = readers.Formats[i]->signature;
        // A format with an empty signature never matches; the length check keeps short input from
        // being compared past its end.
        if (!signature.empty() && bytes.size() >= signature.size() &&
            std::equal(signature.begin(), signature.end(), bytes.begin(),
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
            return i;
    }
    return std::nullopt;
}

// The file system's words without the path in front, which the caller names itself.
std::string WithoutPath(const std::string& message, const std::string& path)
{
    const std::string prefix = path + ": ";
    // compare is 0 only when message starts with the prefix: path "a.rzz" turns "a.rzz: no
    // permission" into "no permission".
    return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

}  // namespace

namespace {

std::optional<TPictureSummary> DecodeShared(TSharedBytes& bytes, std::string& reason)
{
    TPicture holder;
    // Showing a picture takes any failure of a reader as "not this format": so does this.
    const TDecodeOutcome outcome = DecodeInDecoder(bytes, CollectionReaders().Names, holder);
    if (outcome.Verdict == TDecodeVerdict::Decoded)
        return TPictureSummary{holder.Graphic()->FormatName(), holder.Width(), holder.Height()};
    const std::optional<std::size_t> reader = SignatureReader(bytes.Bytes());
    // A decoder that failed gets the fixed reason whatever signature the bytes carry.
    if (outcome.Verdict == TDecodeVerdict::Failed)
        reason = kDecoderFailed;
    else
        reason = reader ? outcome.Refusals[*reader] : kNoSignature;
    return std::nullopt;
}

}  // namespace

std::optional<TPictureSummary> DecodePicture(std::span<const std::uint8_t> bytes, std::string& reason)
{
    TSharedBytes shared = TSharedBytes::Copy(bytes);
    return DecodeShared(shared, reason);
}

TFileCheck CheckPictureBytes(std::span<const std::uint8_t> bytes)
{
    TFileCheck check;
    check.Size = bytes.size();
    // Below 11 bytes revealing would raise, so the short case is decided without any decode.
    if (bytes.size() < kConcealedMinimumSize) {
        check.Verdict = TFileVerdict::TooShort;
        return check;
    }

    // Revealed on a copy, so the plain attempt below still sees the bytes as given.
    TSharedBytes revealed = TSharedBytes::Copy(bytes);
    ToggleConcealment(revealed.Bytes());
    std::string revealedReason;
    if (std::optional<TPictureSummary> picture = DecodeShared(revealed, revealedReason)) {
        check.Verdict = TFileVerdict::Shows;
        check.Picture = *picture;
        return check;
    }
    std::string plainReason;
    // Tried only after the revealed decode fails, so bytes that decode both ways count as
    // concealed.
    if (std::optional<TPictureSummary> picture = DecodePicture(bytes, plainReason)) {
        check.Verdict = TFileVerdict::Plain;
        check.Picture = *picture;
        return check;
    }
    // Checked on the revealed bytes first, so a signature matching both ways reports Damaged.
    if (SignatureReader(revealed.Bytes())) {
        check.Verdict = TFileVerdict::Damaged;
        check.Reason = revealedReason;
    } else if (SignatureReader(bytes)) {
        check.Verdict = TFileVerdict::DamagedPlain;
        check.Reason = plainReason;
    } else {
        check.Verdict = TFileVerdict::NotAPicture;
        check.Reason = kNoSignature;
    }
    return check;
}

TFileCheck CheckPictureFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    // Cleared first so a failed read leaves bytes empty rather than holding earlier contents.
    bytes.clear();
    try {
        bytes = ReadWholeFile(path);
    } catch (const EInOutError& e) {
        TFileCheck check;
        check.Verdict = TFileVerdict::Unreadable;
        check.Reason = WithoutPath(e.what(), path);
        return check;
    }
    return CheckPictureBytes(bytes);
}

TFileCheck CheckPictureFile(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    return CheckPictureFile(path, bytes);
}
