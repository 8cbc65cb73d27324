// Memory for a picture's pixels. A large picture is written once from end to end as it is decoded or
// scaled, and on machines where every page fault is dear, faulting in a fresh buffer page by page can
// cost more than the decoding itself; where the system offers transparent huge pages on request,
// large buffers get them (512 times fewer faults). Small ones, and every buffer elsewhere, are
// Qt's own. Speaks QImage: for the platform's own sources, never a header the program includes.
#pragma once

#include "platform/base/Limits.h"
#include "platform/files/FileDescriptor.h"

#include <QImage>

#include <cstddef>

// In a decoder process, before its first decode: every buffer from here on lies in a memory file of
// its own, which the decoder hands over to the program instead of a copy of the pixels. Buffers of up
// to kMaxKeptPixelBytes are kept and written again for later pictures: a memory file's page costs far
// more the first time it is touched than ever after. Single-threaded use only (the decoder has one
// thread).
void KeepPixelsInMemoryFiles();

struct TPixelFile {
    TFileDescriptor Fd;  // a new descriptor (close-on-exec), the caller's; none when there is none
    bool Kept = false;   // a kept buffer: written again for a later picture, so never to be sealed
};
// The memory file under image's pixels, or no Fd when they lie elsewhere (a buffer Qt made itself).
TPixelFile PixelMemoryFile(const QImage& image);
// In a decoder, after a request: kept buffers that served no picture in it are let go, so that a
// decoder holds only what the pictures it is given need.
void LetGoOfUnusedPixelFiles();

// A picture of the given size and layout with room for every pixel (left undefined), or a null
// picture when there is no memory for it. Rows are laid out as Qt lays them out.
QImage NewPixelImage(int width, int height, QImage::Format format);
