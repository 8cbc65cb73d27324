#include "store/LoadThread.h"

#include "platform/base/ThreadPriority.h"
#include "store/PictureFile.h"

#include <iterator>
#include <utility>

TLoadAnswer LoadPicture(const std::string& P, std::uint64_t ticket, TReadPurpose purpose, TPictureCache& cache,
                        const std::function<void(const std::string&)>& beforeRead)
{
    TLoadAnswer answer{ticket, P, {}, {}};
    try {
        answer.Picture = ReadPicture(P, purpose, &cache, beforeRead);
    } catch (...) {
        // Ahead, for want of memory at worst: nothing is kept, and the show reads the file itself.
        answer.Error = std::current_exception();
    }
    return answer;
}

TLoadThread::TLoadThread(TPictureCache& cache, TReadPurpose purpose)
    : cache_(cache), purpose_(purpose), thread_([this] { Run(); })
{}

TLoadThread::~TLoadThread()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    changed_.notify_all();
    thread_.join();
}

void TLoadThread::Request(std::vector<TLoadRequest> requests)
{
    {
        const std::lock_guard lock(mutex_);
        waiting_.clear();
        for (TLoadRequest& request : requests) {
            if (underWay_ && underWay_->Request.P == request.P)
                underWay_->Request.Ticket = request.Ticket;
            else
                waiting_.push_back(std::move(request));
        }
    }
    changed_.notify_all();
}

void TLoadThread::Drop()
{
    const std::lock_guard lock(mutex_);
    waiting_.clear();
}

void TLoadThread::SetAnswers(TAnswers answers)
{
    const std::lock_guard lock(mutex_);
    answers_ = std::move(answers);
    waiting_.clear();
    if (underWay_)
        underWay_->Answered = false;
}

void TLoadThread::WaitUntilIdle()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_.empty() && !underWay_; });
}

void TLoadThread::SetBeforeRead(TBeforeRead hook)
{
    const std::lock_guard lock(mutex_);
    beforeRead_ = std::move(hook);
}

void TLoadThread::Run()
{
    if (purpose_ == TReadPurpose::Ahead)
        LowerThisThreadPriority();  // the window's thread goes first, and so do the shows' decodes
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        if (stopping_)
            return;
        underWay_ = TUnderWay{std::move(waiting_.front())};
        waiting_.pop_front();
        const std::string P = underWay_->Request.P;
        // A read-ahead is marked as under way before the lock is let go: a show that has just dropped
        // what waits either finds this decode marked, and waits for it, or reads the file itself. A show
        // marks nothing: it waits for a read-ahead of its file itself.
        const bool marked = purpose_ == TReadPurpose::Ahead;
        if (marked && !cache_.BeginDecode(P)) {
            underWay_.reset();
            changed_.notify_all();
            continue;
        }
        const TBeforeRead hook = beforeRead_;
        lock.unlock();

        TLoadAnswer answer = LoadPicture(P, 0, purpose_, cache_, hook);
        if (marked)
            cache_.EndDecode(P);

        lock.lock();
        answer.Ticket = underWay_->Request.Ticket;  // a request for the same file may have come meanwhile
        // Handed on under the lock: once a waiter sees this thread idle, the answer is on its way.
        if (!stopping_ && underWay_->Answered && answers_)
            answers_(std::move(answer));
        underWay_.reset();
        changed_.notify_all();
    }
}
