// TQueuedCalls: hands work from any thread over to the thread that made the object (the window's),
// to run there from the message loop, as an event handler runs: through the application's dispatch,
// so that an exception it raises reaches the error box and the program goes on. Calls not run yet
// when the object goes are dropped, so nothing posted runs on a window that is gone; the threads that
// post must have stopped by then.
#pragma once

#include <functional>
#include <memory>

class QObject;

class TQueuedCalls {
public:
    TQueuedCalls();
    ~TQueuedCalls();
    TQueuedCalls(const TQueuedCalls&) = delete;
    TQueuedCalls& operator=(const TQueuedCalls&) = delete;

    // Safe from any thread; calls run in the order they were posted.
    void Post(std::function<void()> call);

private:
    std::unique_ptr<QObject> receiver_;
};
