// Waiting for a decoder's answer without ever waiting on a decoder that will not give one: the wait
// ends when an answer is there, when the decoder has ended, when it has been silent (no answer and no
// processor time used) for kDecoderSilenceMs, or after kDecoderAnswerMs of work in all.
#pragma once

#include "platform/decoder/DecoderSpawner.h"

enum class TWaited {
    Answered,   // a datagram waits on the socket
    Ended,      // the decoder has ended, or closed its end of the socket
    Silent,     // stopped, hung or starved: neither answering nor working
    OutOfTime,  // working all along, past every limit of its own
};

TWaited WaitForAnswer(const TSpawnedDecoder& decoder);
