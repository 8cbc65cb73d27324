// TPictureLoader: the store's one loader, where the window gets its pictures. Shows come first: the
// latest show wins under its ticket, read on a thread at the window's priority; the read-ahead of the
// pictures likely to be asked for next runs behind it on a thread of lowered priority, and every show
// drops what waits of it. A picture kept for an unchanged file is answered at once, without a read.
#pragma once

#include "store/LoadThread.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TPictureCache;

class TPictureLoader {
public:
    explicit TPictureLoader(TPictureCache& cache);

    // Asks for P on show under ticket. When P's picture is kept for the file as it is now, that is the
    // answer, at once (one stat, never a read or a wait), and the show waiting is dropped. Otherwise
    // nothing: P is read on the shows' thread, and its answer goes to the show answers.
    std::optional<TLoadAnswer> Show(const std::string& P, std::uint64_t ticket);
    // The same show answered on the calling thread, read there if it must be (after any read-ahead of P
    // under way has ended).
    TLoadAnswer ShowNow(const std::string& P, std::uint64_t ticket);
    // Where the answers of shows read on the shows' thread go, on that thread (see SetAnswers).
    void SetShowAnswers(TLoadThread::TAnswers answers);
    // The files to read ahead, in this order; they replace those not begun yet.
    void ReadAhead(std::vector<std::string> paths);

    // The two threads, for tests and benchmarks to wait for and to slow down.
    TLoadThread& Shows() { return shows_; }
    TLoadThread& Ahead() { return ahead_; }

private:
    TPictureCache& cache_;
    TLoadThread shows_;
    TLoadThread ahead_;
};
