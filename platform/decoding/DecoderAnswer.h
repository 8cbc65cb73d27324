// The program's side of a decoder's answer: a decoder may have been taken over by the picture it
// read, so its answer is checked as a file would be, before anything is mapped or drawn. A sound
// answer's pixels are mapped read-only from their sealed memory file, or, for a picture small enough
// to come in the decoder's kept buffer, copied out of it into the program's own memory. Speaks
// QImage: for the platform's own sources, never a header the program includes.
#pragma once

#include "platform/protocol/DecoderProtocol.h"

#include <QImage>

#include <cstddef>
#include <string>

struct TAnsweredPicture {
    std::size_t Reader = 0;  // index into the request's readers
    QImage Pixels;           // over the mapped memory file (read-only), or the program's own copy
};

// Why an answer is not sound, or "" when it is: a known status and reader; a layout the readers
// make; a size within the readers' limits; rows long enough for the width, a palette exactly for
// palette pictures, and a known handover (Copied only up to kMaxCopiedPixelBytes). Says nothing about
// the memory file.
std::string AnswerFault(const TDecodeAnswer& answer, std::size_t readerCount);

// The picture of a Decoded answer that AnswerFault finds sound: pixels is the memory file that came
// with it, which must hold every row and be sealed against shrinking and growing, and, to be mapped
// (Sealed), against writes too. Copied pixels are read out now: whatever the decoder writes into its
// buffer later changes nothing the program holds. False (and picture untouched) when the file is not
// as answered or there is no memory for the copy; the descriptor is the caller's to close either way.
bool TakeAnsweredPicture(const TDecodeAnswer& answer, int pixels, TAnsweredPicture& picture);
