// The decoder spawner: a small single-threaded process whose only work is to fork a fresh decoder
// whenever the program asks. The first is forked at the top of main, before Qt and any thread; one
// that dies or stops answering is ended, reaped and replaced by the program's own executable started
// afresh in the spawner's role (by a watch thread, at once), so the program never forks once its
// threads run.
// Decoders are the program's own children (the spawner forks them as its siblings), so that the
// program reaps them and learns how each one ended.
#pragma once

#include "platform/files/FileDescriptor.h"

#include <sys/types.h>

struct TSpawnedDecoder {
    TFileDescriptor Socket;   // the program's end of the decoder's socket; none when none could be had
    TFileDescriptor Process;  // a pidfd of the decoder, to watch, end and reap it
    pid_t Pid = 0;
};

// Starts the spawner. Call it first thing in main: with a thread running it refuses (returns false)
// rather than fork unsafely. In a process started as a replacement spawner it serves and never returns.
bool StartDecoderSpawner();
bool DecoderSpawnerStarted();

// A fresh confined decoder, at a lowered priority (LowerThisThreadPriority) when asked. Safe from any
// thread; each call waits for the spawner's answer, and ends a spawner that has gone or does not
// answer; a thread at the normal priority starts another and asks once more (a lowered one leaves
// that to the spawner's watch). No Socket when no decoder can be had.
TSpawnedDecoder SpawnDecoder(bool lowered = false);

// How a decoder ended.
enum class TDecoderEnd {
    OwnDoing,  // a signal the decoder brought on itself: its filter, its decode clock, a crash
    Outside,   // ended from outside (killed, by us or anyone), or it exited
};

// Ends the decoder if it still runs, reaps it and says how it had ended; decoder is empty afterwards.
TDecoderEnd EndDecoder(TSpawnedDecoder& decoder);
