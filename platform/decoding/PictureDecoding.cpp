#include "platform/decoding/PictureDecoding.h"

#include "platform/base/Limits.h"
#include "platform/pixels/Graphic.h"
#include "platform/formats/Picture.h"
#include "platform/formats/PictureFormats.h"
#include "platform/base/ThreadPriority.h"
#include "platform/decoding/DecoderAnswer.h"
#include "platform/protocol/DecoderProtocol.h"
#include "platform/decoder/DecoderSpawner.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

constexpr std::size_t kDecoders = 2;

class TDecoderPool {
public:
    // A decoder for one exchange, started if its slot has none; nullptr when none can be started.
    // Threads at the lowered priority have a decoder of their own at that priority, so that work
    // ahead of the user stays behind the window in the other process too.
    TSpawnedDecoder* Acquire(bool lowered)
    {
        const std::size_t slot = lowered ? 1 : 0;
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return !busy_[slot]; });
        busy_[slot] = true;
        lock.unlock();
        TSpawnedDecoder& decoder = decoders_[slot];
        if (!decoder.Socket) {
            decoder = SpawnDecoder(lowered);
            if (decoder.Socket)
                ++started_;
        }
        if (!decoder.Socket) {
            Release(&decoder, true);
            return nullptr;
        }
        return &decoder;
    }

    // Gives the decoder back; one that failed is ended for certain and its slot starts a new one.
    void Release(TSpawnedDecoder* decoder, bool sound)
    {
        if (!sound)
            End(*decoder);
        {
            const std::lock_guard lock(mutex_);
            busy_[static_cast<std::size_t>(decoder - decoders_.data())] = false;
        }
        idle_.notify_all();
    }

    std::size_t Started() const { return started_; }

    std::vector<pid_t> Running()
    {
        const std::lock_guard lock(mutex_);
        std::vector<pid_t> pids;
        for (const TSpawnedDecoder& decoder : decoders_)
            if (decoder.Socket)
                pids.push_back(decoder.Pid);
        return pids;
    }

private:
    static void End(TSpawnedDecoder& decoder)
    {
        if (decoder.Process)
            ::syscall(SYS_pidfd_send_signal, decoder.Process.Get(), SIGKILL, nullptr, 0);
        decoder = TSpawnedDecoder{};  // closes both
    }

    std::mutex mutex_;
    std::condition_variable idle_;
    std::array<bool, kDecoders> busy_{};
    std::array<TSpawnedDecoder, kDecoders> decoders_{};
    std::atomic<std::size_t> started_{0};
};

TDecoderPool& Pool()
{
    static TDecoderPool pool;
    return pool;
}

// One request and its answer, checked, with the pixels of a Decoded answer mapped into picture.
// False when the decoder failed in any way (it is then replaced).
bool Exchange(const TDecodeRequest& request, TSharedBytes& bytes, std::size_t readerCount, TDecodeAnswer& answer,
              TAnsweredPicture& picture)
{
    bytes.Seal();
    TSpawnedDecoder* decoder = Pool().Acquire(ThisThreadPriorityLowered());
    if (decoder == nullptr)
        return false;
    TFileDescriptor pixels;
    bool sound = SendDecoderMessage(decoder->Socket.Get(), &request, sizeof request, bytes.Descriptor()) &&
                 ReceiveDecoderMessage(decoder->Socket.Get(), &answer, sizeof answer, pixels, kDecoderAnswerMs) &&
                 AnswerFault(answer, readerCount).empty();
    if (sound)
        sound = answer.Status == static_cast<std::uint32_t>(TDecodeStatus::Decoded)
                    ? TakeAnsweredPicture(answer, pixels.Get(), picture)
                    : !pixels;
    pixels.Reset();
    Pool().Release(decoder, sound);
    return sound;
}

}  // namespace

bool StartPictureDecoding() { return StartDecoderSpawner(); }

TDecodeOutcome DecodeInDecoder(TSharedBytes& bytes, std::span<const std::string_view> readers, TPicture& picture,
                               std::uint64_t maxDecodedBytes)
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
    if (!Exchange(request, bytes, request.ReaderCount, *answer, answered))
        return outcome;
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
    if (!Exchange(request, bytes, 0, *answer, none) ||
        answer->Status != static_cast<std::uint32_t>(TDecodeStatus::Sized))
        return std::nullopt;
    return answer->DecodedBytes;
}

std::size_t DecodersStarted() { return Pool().Started(); }

std::vector<pid_t> DecoderProcessIds() { return Pool().Running(); }
