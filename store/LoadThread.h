// TLoadThread: one thread and the queue of files it reads into a picture cache. The loader runs two of
// them: one for shows at the window's priority, one for the read-ahead at a lowered priority (its
// decodes then go to the lowered decoder too). Each request replaces what waits, so only the latest
// counts; a read under way always ends. Answers go to the answer callback, on this thread.
#pragma once

#include "store/PictureCache.h"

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

enum class TLoadPurpose {
    Show,   // a picture someone waits to see: errors are answered, to be raised where it would show
    Ahead,  // a picture read before it is asked for: kept in the cache alone, never answered
};

struct TLoadRequest {
    std::string P;
    std::uint64_t Ticket = 0;  // the asker's, given back with the answer
};

struct TLoadAnswer {
    std::uint64_t Ticket = 0;
    std::string P;
    TCachedPicture Picture;    // no graphic when no reader took the file
    std::exception_ptr Error;  // what the read raised
};

class TLoadThread {
public:
    using TAnswers = std::function<void(TLoadAnswer)>;
    using TBeforeRead = std::function<void(const std::string&)>;

    TLoadThread(TPictureCache& cache, TLoadPurpose purpose);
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
    TLoadAnswer Load(const std::string& P, const TBeforeRead& beforeRead);

    TPictureCache& cache_;
    const TLoadPurpose purpose_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TLoadRequest> waiting_;
    std::optional<TUnderWay> underWay_;
    TAnswers answers_;
    TBeforeRead beforeRead_;
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once everything above is built
};
