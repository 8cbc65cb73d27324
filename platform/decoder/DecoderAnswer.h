// The program's side of a decoder's answer: a decoder may have been taken over by the picture it
// read, so its answer is checked as a file would be, before anything is mapped or drawn. A sound
// answer's pixels are mapped read-only from their sealed memory file, never copied.
#pragma once

#include "platform/decoder/DecoderProtocol.h"

#include <QImage>

#include <cstddef>
#include <string>

struct TAnsweredPicture {
    std::size_t Reader = 0;  // index into the request's readers
    QImage Pixels;           // read-only, over the mapped memory file
};

// Why an answer is not sound, or "" when it is: a known status and reader; a layout the readers
// make; a size within the readers' limits; rows long enough for the width, and a palette exactly for
// palette pictures. Says nothing about the memory file.
std::string AnswerFault(const TDecodeAnswer& answer, std::size_t readerCount);

// The picture of a Decoded answer that AnswerFault finds sound: pixels is the memory file that came
// with it, which must be sealed against writes and shrinking and hold every row. False (and picture
// untouched) when it is not; the descriptor is the caller's to close either way.
bool MapAnsweredPicture(const TDecodeAnswer& answer, int pixels, TAnsweredPicture& picture);
