// TReadAhead: one worker thread, at a lower priority than the window's, that reads and decodes the
// pictures the user is likely to ask for next into a picture cache. It never touches a view: what is
// on show changes only when the user (or the window's start and resizes) asks for a picture, which is
// then found in the cache. Like every read, it never writes, renames or locks a file.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TPictureCache;

class TReadAhead {
public:
    explicit TReadAhead(TPictureCache& cache);
    // Lets the decode under way end, drops the rest, and stops the worker.
    ~TReadAhead();
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    // The files to read ahead, in this order; they replace any not begun yet.
    void Request(std::vector<std::string> paths);
    // Drops the files not begun yet. A decode under way ends on its own; a show of its file waits for it.
    void CancelPending();
    // Returns once nothing is pending and no decode is under way (tests and benchmarks).
    void WaitUntilIdle();

    // Test seam: runs on the worker for each file it is about to read, once its decode is marked as
    // under way in the cache and the file's identity is taken, before its bytes are read.
    void SetOnDecodeStart(std::function<void(const std::string&)> hook);

private:
    void Run();

    TPictureCache& cache_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> pending_;
    std::function<void(const std::string&)> onDecodeStart_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;  // last: it starts once everything above is built
};
