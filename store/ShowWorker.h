// TShowWorker: one thread that reads and decodes the picture a show has to wait for, so that the
// window goes on answering (repaints, clicks) meanwhile. Only the latest show counts: a request that
// comes while a read is under way replaces the one waiting, so a burst of clicks costs at most the
// read under way beyond the one its last click needs. Each result goes to the done callback, on the
// worker's thread; handing it over to the window's thread, and showing it only while it is still
// wanted, is the window's part. The read is the cache's one (ReadConcealedPicture), so a picture read
// here is kept for its next show as any other.
#pragma once

#include "store/PictureCache.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class TShowWorker {
public:
    struct TResult {
        std::uint64_t Ticket = 0;  // the request's own, as given to Request
        std::string P;
        TCachedPicture Picture;    // no graphic when no reader took the file
        std::exception_ptr Error;  // what the read raised, to be raised where the picture would show
    };
    using TDone = std::function<void(TResult)>;

    TShowWorker(TPictureCache& cache, TDone done);
    // Lets the read under way end without handing its result on, drops the waiting one, and stops.
    ~TShowWorker();
    TShowWorker(const TShowWorker&) = delete;
    TShowWorker& operator=(const TShowWorker&) = delete;

    // Asks for P to be read, under ticket. It replaces the request waiting, if any. When P is the file
    // under way, nothing more is read: that read's result comes back under this ticket.
    void Request(std::string P, std::uint64_t ticket);
    // Drops the request waiting; the read under way still ends and hands its result on.
    void Drop();
    // Returns once nothing is waiting or under way, every result handed to done (tests, benchmarks).
    void WaitUntilIdle();

    // Test seam: runs on the worker for each file once its identity is taken, before its bytes are
    // read (not for a picture found kept).
    void SetOnRead(std::function<void(const std::string&)> hook);

private:
    struct TRequest {
        std::string P;
        std::uint64_t Ticket = 0;
    };

    void Run();

    TPictureCache& cache_;
    const TDone done_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<TRequest> waiting_;
    std::optional<TRequest> underWay_;
    std::function<void(const std::string&)> onRead_;
    bool stopping_ = false;
    std::thread worker_;  // last: it starts once everything above is built
};
