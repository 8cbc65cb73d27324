#include "platform/decoding/PictureDecoding.h"

#include "platform/base/Limits.h"
#include "platform/pixels/Graphic.h"
#include "platform/formats/Picture.h"
#include "platform/formats/PictureFormats.h"
#include "platform/base/ThreadPriority.h"
#include "platform/decoding/DecoderAnswer.h"
#include "platform/protocol/DecoderProtocol.h"
#include "platform/decoding/DecoderPool.h"
#include "platform/decoding/DecoderWatchdog.h"
#include "platform/base/Exceptions.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

TDecoderPool& Pool()
{
    static TDecoderPool pool;
    return pool;
}

enum class TExchanged {
    Answered,      // a sound answer, with its picture when it is Decoded
    PictureFault,  // the decoder failed on these bytes: it crashed, ran out of its limits or lied
    DecoderLost,   // it had ended, or was ended from outside, not by these bytes
    Silent,        // it neither answered nor worked, and was ended
    NoDecoder,     // none could be started
};

// One request to one decoder and its answer, checked, with the pixels of a Decoded answer mapped into
// picture. A decoder that failed in any way is ended, and its slot starts a new one.
TExchanged ExchangeOnce(const TDecodeRequest& request, const TSharedBytes& bytes, std::size_t readerCount,
                        TDecodeAnswer& answer, TAnsweredPicture& picture, bool lowered)
{
    TSpawnedDecoder* decoder = Pool().Acquire(lowered);
    if (decoder == nullptr)
        return TExchanged::NoDecoder;
    TExchanged exchanged = TExchanged::DecoderLost;
    if (SendDecoderMessage(decoder->Socket.Get(), &request, sizeof request, bytes.Descriptor())) {
        switch (WaitForAnswer(*decoder)) {
            case TWaited::Answered: {
                TFileDescriptor pixels;
                bool sound = ReceiveDecoderMessage(decoder->Socket.Get(), &answer, sizeof answer, pixels, 0) &&
                             AnswerFault(answer, readerCount).empty();
                if (sound)
                    sound = answer.Status == static_cast<std::uint32_t>(TDecodeStatus::Decoded)
                                ? TakeAnsweredPicture(answer, pixels.Get(), picture)
                                : !pixels;
                exchanged = sound ? TExchanged::Answered : TExchanged::PictureFault;
                break;
            }
            case TWaited::Ended:
                exchanged = TExchanged::DecoderLost;  // what the decoder's end says, below
                break;
            case TWaited::Silent:
                exchanged = TExchanged::Silent;
                break;
            case TWaited::OutOfTime:
                exchanged = TExchanged::PictureFault;
                break;
        }
    }
    if (exchanged != TExchanged::Answered) {
        const TDecoderEnd end = Pool().End(decoder);
        if (exchanged == TExchanged::DecoderLost && end == TDecoderEnd::OwnDoing)
            exchanged = TExchanged::PictureFault;
    }
    Pool().Release(decoder);
    return exchanged;
}

// A decoder lost not to these bytes costs nothing: the request goes to a fresh one, once. The
// read-ahead does not wait out a second silence: the picture's show reads it itself.
TExchanged Exchange(const TDecodeRequest& request, TSharedBytes& bytes, std::size_t readerCount, TDecodeAnswer& answer,
                    TAnsweredPicture& picture)
{
    bytes.Seal();
    const bool lowered = ThisThreadPriorityLowered();
    const TExchanged first = ExchangeOnce(request, bytes, readerCount, answer, picture, lowered);
    if (first == TExchanged::DecoderLost || (first == TExchanged::Silent && !lowered))
        return ExchangeOnce(request, bytes, readerCount, answer, picture, lowered);
    return first;
}

}  // namespace

bool StartPictureDecoding() { return StartDecoderSpawner(); }

TDecodeOutcome DecodeInDecoder(TSharedBytes& bytes, std::span<const std::string_view> readers, TPicture& picture,
                               std::uint64_t maxDecodedBytes, std::string_view pictureName)
{
    TDecodeOutcome outcome;
    outcome.Refusals.resize(readers.size());
    TDecodeRequest request;
    request.Work = static_cast<std::uint32_t>(TDecodeWork::Decode);
    request.ReaderCount = static_cast<std::uint32_t>(std::min(readers.size(), kMaxDecodeReaders));
    for (std::size_t i = 0; i < request.ReaderCount; ++i)
        std::memcpy(request.Readers[i], readers[i].data(), std::min(readers[i].size(), kReaderNameBytes));
    request.InputBytes = bytes.Size();
    request.MaxDecodedBytes = maxDecodedBytes;

    auto answer = std::make_unique<TDecodeAnswer>();
    TAnsweredPicture answered;
    switch (Exchange(request, bytes, request.ReaderCount, *answer, answered)) {
        case TExchanged::Answered:
            break;
        case TExchanged::NoDecoder:
            throw EInOutError((pictureName.empty() ? std::string() : std::string(pictureName) + ": ") +
                              "cannot decode: the picture decoder cannot be started");
        default:
            return outcome;
    }
    for (std::size_t i = 0; i < request.ReaderCount; ++i)
        outcome.Refusals[i] = answer->Refusals[i];
    switch (static_cast<TDecodeStatus>(answer->Status)) {
        case TDecodeStatus::Decoded:
            break;
        case TDecodeStatus::TooLarge:
            outcome.Verdict = TDecodeVerdict::TooLarge;
            return outcome;
        default:
            outcome.Verdict = TDecodeVerdict::Refused;
            return outcome;
    }
    const TPictureFormat* format = FindPictureFormat(readers[answered.Reader]);
    if (format == nullptr)
        return outcome;
    std::unique_ptr<TGraphic> graphic = format->create();
    graphic->AdoptPixels(std::move(answered.Pixels));
    picture.Assign(*graphic);
    outcome.Verdict = TDecodeVerdict::Decoded;
    outcome.Reader = answered.Reader;
    return outcome;
}

std::optional<std::uint64_t> DecodedSizeInDecoder(TSharedBytes& bytes)
{
    TDecodeRequest request;
    request.Work = static_cast<std::uint32_t>(TDecodeWork::Size);
    request.InputBytes = bytes.Size();
    auto answer = std::make_unique<TDecodeAnswer>();
    TAnsweredPicture none;
    if (Exchange(request, bytes, 0, *answer, none) != TExchanged::Answered ||
        answer->Status != static_cast<std::uint32_t>(TDecodeStatus::Sized))
        return std::nullopt;
    return answer->DecodedBytes;
}

std::size_t DecodersStarted() { return Pool().Started(); }

std::vector<pid_t> DecoderProcessIds() { return Pool().Running(); }
