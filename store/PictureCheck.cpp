#include "store/PictureCheck.h"

#include "platform/base/Exceptions.h"
#include "platform/files/FileSystem.h"
#include "platform/formats/Picture.h"
#include "platform/decoding/PictureDecoding.h"
#include "platform/files/SharedBytes.h"
#include "store/CollectionRules.h"
#include "store/Concealment.h"

#include <algorithm>
#include <array>
#include <exception>
#include <vector>

namespace {

constexpr const char* kNoSignature = "not a PNG, GIF or JPEG picture";
// What a check says of bytes that ended their decoder (a crash, a limit, a false answer).
constexpr const char* kDecoderFailed = "its decoder failed on it (a damaged or crafted picture)";

bool StartsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix)
{
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Which reader's refusal explains bytes that no reader takes: the one whose signature they start with.
// An index into kReaderOrder, or nothing.
std::optional<std::size_t> SignatureReader(std::span<const std::uint8_t> bytes)
{
    if (StartsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}))
        return 0;
    if (StartsWith(bytes, {'G', 'I', 'F', '8'}))
        return 1;
    if (StartsWith(bytes, {0xFF, 0xD8, 0xFF}))
        return 2;
    return std::nullopt;
}

// The file system's words without the path in front, which the caller names itself.
std::string WithoutPath(const std::string& message, const std::string& path)
{
    const std::string prefix = path + ": ";
    return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

}  // namespace

namespace {

std::optional<TPictureSummary> DecodeShared(TSharedBytes& bytes, std::string& reason)
{
    std::array<std::string_view, kReaderOrder.size()> readers{};
    for (std::size_t i = 0; i < kReaderOrder.size(); ++i)
        readers[i] = kReaderOrder[i].Extension;
    TPicture holder;
    // Showing a picture takes any failure of a reader as "not this format": so does this.
    const TDecodeOutcome outcome = DecodeInDecoder(bytes, readers, holder);
    if (outcome.Verdict == TDecodeVerdict::Decoded)
        return TPictureSummary{holder.Graphic()->FormatName(), holder.Width(), holder.Height()};
    const std::optional<std::size_t> reader = SignatureReader(bytes.Bytes());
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
    if (bytes.size() < kConcealedMinimumSize) {
        check.Verdict = TFileVerdict::TooShort;
        return check;
    }

    TSharedBytes revealed = TSharedBytes::Copy(bytes);
    ToggleConcealment(revealed.Bytes());
    std::string revealedReason;
    if (std::optional<TPictureSummary> picture = DecodeShared(revealed, revealedReason)) {
        check.Verdict = TFileVerdict::Shows;
        check.Picture = *picture;
        return check;
    }
    std::string plainReason;
    if (std::optional<TPictureSummary> picture = DecodePicture(bytes, plainReason)) {
        check.Verdict = TFileVerdict::Plain;
        check.Picture = *picture;
        return check;
    }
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
