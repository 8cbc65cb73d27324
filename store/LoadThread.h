// TLoadThread: one thread and the queue of files it reads into a picture cache. The loader runs two of
// them: one for shows at the window's priority, one for the read-ahead at a lowered priority (its
// decodes then go to the lowered decoder too). Each request replaces what waits, so only the latest
// counts; a read under way always ends. Answers go to the answer callback, on this thread.
#pragma once

#include "store/PictureCache.h"
#include "store/PictureFile.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct TLoadRequest {
    std::string P;
    std::uint64_t Ticket = 0;  // the asker's, given back with the answer
};

struct TLoadAnswer {
    std::uint64_t Ticket = 0;
    std::string P;
    TDecodedPicture Picture;   // no graphic when no reader took the file
    std::exception_ptr Error;  // what the read raised
};

// The one read of P for purpose (PictureFile.h) as an answer: what it raised is caught into Error.
TLoadAnswer LoadPicture(const std::string& P, std::uint64_t ticket, TReadPurpose purpose, TPictureCache& cache,
                        const std::function<void(const std::string&)>& beforeRead = {});

class TLoadThread {
public:
    using TAnswers = std::function<void(TLoadAnswer)>;
    using TBeforeRead = std::function<void(const std::string&)>;

    // purpose is Show (at the caller's priority, each answer to the answer callback) or Ahead (at the
    // lowered priority, kept in the cache alone and never answered).
    TLoadThread(TPictureCache& cache, TReadPurpose purpose);
    // Lets the read under way end without answering, drops what waits, and stops.
    ~TLoadThread();
    TLoadThread(const TLoadThread&) = delete;
    TLoadThread& operator=(const TLoadThread&) = delete;

    // The files to read, in this order; they replace those waiting. A request for the file under way
    // reads nothing more: that read answers under the request's ticket.
    void Request(std::vector<TLoadRequest> requests);
    // Drops what waits; the read under way still ends and answers.
    void Drop();
    // Answers go to answers from now on (nowhere when empty): what was asked before is dropped, and
    // the read under way answers nobody. Once it returns, the callback before is never called again.
    void SetAnswers(TAnswers answers);
    // Returns once nothing waits or is under way, every answer handed on (tests and benchmarks).
    void WaitUntilIdle();

    // Test seam: runs on this thread for each file it reads, once its identity is taken and before its
    // bytes are read (not for a picture found kept).
    void SetBeforeRead(TBeforeRead hook);

private:
    struct TUnderWay {
        TLoadRequest Request;
        bool Answered = true;  // false once its asker has gone
    };

    void Run();

    TPictureCache& cache_;
    const TReadPurpose purpose_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TLoadRequest> waiting_;
    std::optional<TUnderWay> underWay_;
    TAnswers answers_;
    TBeforeRead beforeRead_;
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once everything above is built
};
