#include "store/LoadThread.h"

#include "platform/base/ThreadPriority.h"
#include "platform/formats/Picture.h"
#include "store/PictureFile.h"

#include <iterator>
#include <utility>

TLoadThread::TLoadThread(TPictureCache& cache, TLoadPurpose purpose)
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
    if (purpose_ == TLoadPurpose::Ahead)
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
        const bool marked = purpose_ == TLoadPurpose::Ahead;
        if (marked && !cache_.BeginDecode(P)) {
            underWay_.reset();
            changed_.notify_all();
            continue;
        }
        const TBeforeRead hook = beforeRead_;
        lock.unlock();

        TLoadAnswer answer = Load(P, hook);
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

TLoadAnswer TLoadThread::Load(const std::string& P, const TBeforeRead& beforeRead)
{
    TLoadAnswer answer;
    answer.P = P;
    try {
        if (purpose_ == TLoadPurpose::Ahead) {
            ReadConcealedPictureAhead(P, cache_, beforeRead);
            return answer;
        }
        TPicture picture;
        answer.Picture.Reader = ReadConcealedPicture(P, picture, cache_, beforeRead);
        if (answer.Picture.Reader != nullptr)
            answer.Picture.Graphic = std::shared_ptr<const TGraphic>(picture.Graphic()->Clone());
    } catch (...) {
        // For a read ahead, out of memory at worst: the picture is not kept, and its show reads it.
        answer.Error = std::current_exception();
    }
    return answer;
}
