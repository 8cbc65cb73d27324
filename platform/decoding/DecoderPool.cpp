/*
 * Keeps one reusable decoder per slot, slot 0 for plain requests and slot 1 for lowered ones, and
 * lends each to one caller at a time. Acquire waits on idle_ until its slot's busy_ flag clears,
 * then sets it; the borrower returns the decoder with Release, or with End when it must go. A
 * watch thread polls the pidfds of idle decoders along with the wake_ eventfd and reaps any that
 * end. mutex_ guards the shared state; a busy slot's decoder belongs to its borrower.
 */
#include "platform/decoding/DecoderPool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace {

bool HasEnded(const TSpawnedDecoder& decoder)
{
    pollfd ended{decoder.Process.Get(), POLLIN, 0};
    return decoder.Process && ::poll(&ended, 1, 0) > 0;
}

TFileDescriptor Copy(const TFileDescriptor& fd) { return TFileDescriptor(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0)); }

}  // namespace

// Without the eventfd no watch thread starts, so an idle decoder that ends is only found by the
// next Acquire of its slot.
TDecoderPool::TDecoderPool() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (wake_)
        watch_ = std::thread([this] { Watch(); });
}

TDecoderPool::~TDecoderPool()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Makes the watch thread's poll return, so it sees stopping_ and leaves its loop before the
    // join.
    Wake();
    if (watch_.joinable())
        watch_.join();
}

TSpawnedDecoder* TDecoderPool::Acquire(bool lowered)
{
    const std::size_t slot = lowered ? 1 : 0;
    TSpawnedDecoder ended;
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return !busy_[slot]; });
        busy_[slot] = true;
        // Ended while idle (killed, most likely): reaped here, and a fresh one takes the request.
        if (HasEnded(decoders_[slot]))
            ended = std::exchange(decoders_[slot], TSpawnedDecoder{});
    }
    if (ended.Process)
        EndDecoder(ended);
    // Used outside the lock from here on: the busy flag keeps the watch thread and other Acquires
    // off this slot.
    TSpawnedDecoder& decoder = decoders_[slot];
    if (!decoder.Socket) {
        TSpawnedDecoder fresh = SpawnDecoder(lowered);
        // Locked for the store because Running reads decoders_ under mutex_.
        const std::lock_guard lock(mutex_);
        decoder = std::move(fresh);
        if (decoder.Socket)
            ++started_;
    }
    if (!decoder.Socket) {
        // No decoder could be had: the slot is freed so that waiting callers are not blocked for
        // good.
        Release(&decoder);
        return nullptr;
    }
    return &decoder;
}

TDecoderEnd TDecoderPool::End(TSpawnedDecoder* decoder)
{
    TSpawnedDecoder ending;
    {
        const std::lock_guard lock(mutex_);
        ending = std::exchange(*decoder, TSpawnedDecoder{});
    }
    return EndDecoder(ending);
}

void TDecoderPool::Release(TSpawnedDecoder* decoder)
{
    {
        const std::lock_guard lock(mutex_);
        busy_[SlotOf(decoder)] = false;
    }
    idle_.notify_all();
    // The watch thread rebuilds its poll set, now including the decoder just left idle.
    Wake();
}

std::vector<pid_t> TDecoderPool::Running()
{
    const std::lock_guard lock(mutex_);
    std::vector<pid_t> pids;
    for (const TSpawnedDecoder& decoder : decoders_)
        if (decoder.Socket)
            pids.push_back(decoder.Pid);
    return pids;
}

void TDecoderPool::Wake()
{
    const std::uint64_t one = 1;
    if (wake_) {
        [[maybe_unused]] const ssize_t written = ::write(wake_.Get(), &one, sizeof one);
    }
}

void TDecoderPool::Watch()
{
    for (;;) {
        // What to watch, gathered anew each round: copies, so that a descriptor closed meanwhile by
        // an exchange is never polled.
        std::vector<pollfd> watched{{wake_.Get(), POLLIN, 0}};
        std::vector<TFileDescriptor> held;
        std::vector<std::pair<std::size_t, pid_t>> idle;  // the slot and decoder behind each copy
        {
            const std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            for (std::size_t slot = 0; slot < kSlots; ++slot) {
                if (busy_[slot] || !decoders_[slot].Process)
                    continue;  // an exchange watches its own decoder
                held.push_back(Copy(decoders_[slot].Process));
                watched.push_back({held.back().Get(), POLLIN, 0});
                idle.emplace_back(slot, decoders_[slot].Pid);
            }
        }
        if (::poll(watched.data(), watched.size(), -1) <= 0)
            continue;
        if ((watched[0].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wake_.Get(), &count, sizeof count);
        }
        std::size_t next = 1;
        // watched[next] lines up with idle because both were filled in the same order, after the
        // eventfd at index 0.
        for (const auto& [slot, pid] : idle) {
            if ((watched[next++].revents & POLLIN) == 0)
                continue;
            TSpawnedDecoder ended;
            {
                const std::lock_guard lock(mutex_);
                // The pid check skips a slot that was borrowed, ended and refilled after the poll
                // set was gathered.
                if (!busy_[slot] && decoders_[slot].Process && decoders_[slot].Pid == pid)
                    ended = std::exchange(decoders_[slot], TSpawnedDecoder{});
            }
            if (ended.Process)
                EndDecoder(ended);
        }
    }
}
