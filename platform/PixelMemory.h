// Memory for a picture's pixels. A large picture is written once from end to end as it is decoded or
// scaled, and on machines where every page fault is dear, faulting in a fresh buffer page by page can
// cost more than the decoding itself; where the system offers transparent huge pages on request,
// large buffers get them (512 times fewer faults). Small ones, and every buffer elsewhere, are
// Qt's own.
#pragma once

#include <QImage>

#include <cstddef>

// In a decoder process, before its first decode: every buffer from here on lies in a memory file of
// its own, which the decoder seals and hands over to the program instead of a copy of the pixels.
// Single-threaded use only (the decoder has one thread).
void KeepPixelsInMemoryFiles();
// In a decoder, between requests: a memory file of length bytes made and faulted in now, for the next
// buffer of about that size to take. Pages of a memory file cost several times an ordinary huge page
// to fault in, so this keeps that work out of the decode that needs them.
void PrepareSparePixelFile(std::size_t length);
// A new descriptor (close-on-exec, the caller's to close) of the memory file under image's pixels, or
// -1 when they lie elsewhere (a buffer Qt made itself).
int PixelMemoryFile(const QImage& image);

// A picture of the given size and layout with room for every pixel (left undefined), or a null
// picture when there is no memory for it. Rows are laid out as Qt lays them out.
QImage NewPixelImage(int width, int height, QImage::Format format);
