// Makes this test binary's renameat2 refuse RENAME_NOREPLACE with EINVAL, as some network and FUSE
// file systems do, so that the rename's link-then-unlink path runs on any machine. Off by default;
// a RenameRefusal object switches it on for its lifetime.
#pragma once

class RenameRefusal {
public:
    RenameRefusal();
    ~RenameRefusal();
    RenameRefusal(const RenameRefusal&) = delete;
    RenameRefusal& operator=(const RenameRefusal&) = delete;

    static int Refusals();  // how many renameat2 calls were refused so far
};
