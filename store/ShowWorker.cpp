/*
 * Runs one worker over two slots guarded by mutex_: waiting_ holds the latest request not yet
 * begun, and underWay_ holds the one being read. Run moves the request across, reads it with the
 * lock let go, and then hands the result to done_ under the lock, using the ticket current at that
 * moment.
 */
#include "store/ShowWorker.h"

#include "platform/formats/Picture.h"
#include "store/PictureFile.h"

#include <utility>

TShowWorker::TShowWorker(TPictureCache& cache, TDone done)
    : cache_(cache), done_(std::move(done)), worker_([this] { Run(); })
{}

TShowWorker::~TShowWorker()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.reset();
    }
    changed_.notify_all();
    worker_.join();
}

void TShowWorker::Request(std::string P, std::uint64_t ticket)
{
    {
        const std::lock_guard lock(mutex_);
        // The same file is already being read, so only its ticket moves on; clicking Next and then
        // Back to it costs one read, not two.
        if (underWay_ && underWay_->P == P) {
            underWay_->Ticket = ticket;
            waiting_.reset();
            return;
        }
        waiting_ = TRequest{std::move(P), ticket};
    }
    changed_.notify_all();
}

void TShowWorker::Drop()
{
    const std::lock_guard lock(mutex_);
    waiting_.reset();
}

void TShowWorker::WaitUntilIdle()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !waiting_ && !underWay_; });
}

void TShowWorker::SetOnRead(std::function<void(const std::string&)> hook)
{
    const std::lock_guard lock(mutex_);
    onRead_ = std::move(hook);
}

void TShowWorker::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || waiting_; });
        if (stopping_)
            return;
        underWay_ = std::move(waiting_);
        // A moved-from optional stays engaged, so without this reset the wait would take the same
        // request again.
        waiting_.reset();
        const std::string P = underWay_->P;
        const std::function<void(const std::string&)> hook = onRead_;
        lock.unlock();

        TResult result;
        result.P = P;
        try {
            TPicture picture;
            result.Picture.Reader = ReadConcealedPicture(P, picture, cache_, hook);
            if (result.Picture.Reader != nullptr)
                result.Picture.Graphic = std::shared_ptr<const TGraphic>(picture.Graphic()->Clone());
        } catch (...) {
            result.Error = std::current_exception();
        }

        lock.lock();
        result.Ticket = underWay_->Ticket;  // a request for the same file may have come meanwhile
        // Handed on under the lock: once a waiter sees the worker idle, the result is on its way.
        if (!stopping_)
            done_(std::move(result));
        // Cleared only after done_ has run, so WaitUntilIdle cannot return before the result is
        // handed on.
        underWay_.reset();
        changed_.notify_all();
    }
}
