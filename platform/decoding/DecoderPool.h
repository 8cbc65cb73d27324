// The program's decoders: one for threads at the normal priority (the shows) and one at the lowered
// priority for the threads that asked for it (the read-ahead), each started when first wanted. A
// watch thread reaps an idle decoder that has ended at once.
#pragma once

#include "platform/decoder/DecoderSpawner.h"
#include "platform/files/FileDescriptor.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

class TDecoderPool {
public:
    TDecoderPool();
    ~TDecoderPool();
    TDecoderPool(const TDecoderPool&) = delete;
    TDecoderPool& operator=(const TDecoderPool&) = delete;

    // The slot's decoder for one exchange, fresh if the slot had none or its decoder has ended;
    // nullptr (the slot given back) when none can be started.
    TSpawnedDecoder* Acquire(bool lowered);
    // Ends the decoder of a slot the caller holds, and says how it had ended; the slot starts a new
    // one at its next Acquire.
    TDecoderEnd End(TSpawnedDecoder* decoder);
    // Gives the slot back.
    void Release(TSpawnedDecoder* decoder);

    std::size_t Started() const { return started_; }
    std::vector<pid_t> Running();

private:
    static constexpr std::size_t kSlots = 2;

    std::size_t SlotOf(const TSpawnedDecoder* decoder) const
    {
        return static_cast<std::size_t>(decoder - decoders_.data());
    }
    void Wake();
    void Watch();

    std::mutex mutex_;
    std::condition_variable idle_;
    std::array<bool, kSlots> busy_{};
    std::array<TSpawnedDecoder, kSlots> decoders_{};
    std::atomic<std::size_t> started_{0};
    bool stopping_ = false;
    TFileDescriptor wake_;  // an eventfd: the slots changed, or the watch is to stop
    std::thread watch_;
};
