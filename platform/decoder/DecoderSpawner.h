// The decoder spawner: a small process forked at the top of main, before Qt and before any thread,
// whose only work is to fork a fresh decoder process whenever the program asks for one. The program
// itself never forks once its threads run (a fork then could copy a lock held by another thread);
// the spawner stays single-threaded for its whole life, so its forks are always sound.
#pragma once

#include "platform/files/FileDescriptor.h"

#include <sys/types.h>

struct TSpawnedDecoder {
    TFileDescriptor Socket;   // the program's end of the decoder's socket; none when none could be had
    TFileDescriptor Process;  // a pidfd of the decoder, to end it for certain; none when the kernel has none
    pid_t Pid = 0;
};

// Starts the spawner. Call it first thing in main: with a thread running it refuses (returns false)
// rather than fork unsafely. Returns in the program; the spawner itself never returns from it.
bool StartDecoderSpawner();
bool DecoderSpawnerStarted();

// A fresh confined decoder, at a lowered priority (LowerThisThreadPriority) when asked. Safe from any
// thread; each call waits for the spawner's answer.
TSpawnedDecoder SpawnDecoder(bool lowered = false);
