#include "store/ReadAhead.h"

#include "platform/base/ThreadPriority.h"
#include "store/PictureCache.h"
#include "store/PictureFile.h"

#include <utility>

TReadAhead::TReadAhead(TPictureCache& cache) : cache_(cache), worker_([this] { Run(); }) {}

TReadAhead::~TReadAhead()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        pending_.clear();
    }
    changed_.notify_all();
    worker_.join();
}

void TReadAhead::Request(std::vector<std::string> paths)
{
    {
        const std::lock_guard lock(mutex_);
        pending_.assign(std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
    }
    changed_.notify_all();
}

void TReadAhead::CancelPending()
{
    const std::lock_guard lock(mutex_);
    pending_.clear();
}

void TReadAhead::WaitUntilIdle()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pending_.empty() && !busy_; });
}

void TReadAhead::SetOnDecodeStart(std::function<void(const std::string&)> hook)
{
    const std::lock_guard lock(mutex_);
    onDecodeStart_ = std::move(hook);
}

void TReadAhead::Run()
{
    LowerThisThreadPriority();
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
        if (stopping_)
            return;
        std::string P = std::move(pending_.front());
        pending_.pop_front();
        // Marked as under way before the lock is let go: a show that has just cancelled what is
        // pending either finds this decode marked, and waits for it, or reads the file itself.
        if (!cache_.BeginDecode(P))
            continue;
        busy_ = true;
        const std::function<void(const std::string&)> hook = onDecodeStart_;
        lock.unlock();

        try {
            ReadConcealedPictureAhead(P, cache_, hook);
        } catch (...) {
            // Out of memory at worst: the picture is simply not kept, and its show reads it.
        }
        cache_.EndDecode(P);

        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}
