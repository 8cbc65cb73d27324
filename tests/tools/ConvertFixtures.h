// Files in the formats that add converts, made on the spot by the same libraries' encoders: PDF books
// drawn with Qt's PDF writer, WebP by libwebp, HEIC (x265) and AVIF (aom) by libheif; and reading
// back what add wrote into Data.
#pragma once

#include "TestFiles.h"

#include <QImage>

#include <cstdint>
#include <string>

// A book of A4 pages (or of pageSize's points): each page white, a grey (128) band across its top,
// and a black square one inch wide whose place from the left says its page: 1 + (page - 1) % 6 inches.
Bytes MakePdfBook(int pages, double widthPoints = 595.276, double heightPoints = 841.89);

// One A4 page, white with its top-left quarter black.
Bytes MakeCornerPdfPage();

// A picture of width x height with its quarters told apart: top-left black, top-right red,
// bottom-left green, bottom-right blue; alpha 128 in the bottom-right quarter when withAlpha; every
// colour made its grey when grey.
QImage MakeQuarters(int width, int height, bool withAlpha = false, bool grey = false);

struct WebpOptions {
    int exifOrientation = 0;  // written as an EXIF chunk when not 0
    int frames = 1;           // more than one makes an animation; frames after the first are white
};
Bytes MakeWebp(const QImage& image, const WebpOptions& options = {});

enum class HeifKind { Heic, Avif };
struct HeifOptions {
    int orientation = 1;  // the EXIF-style value written as the file's rotation and mirror
    int bits = 8;         // 8, or 10 for a deep picture
    bool alpha = false;   // the image's alpha written too
};
Bytes MakeHeif(HeifKind kind, const QImage& image, const HeifOptions& options = {});

// The picture a concealed file of Data holds, as Qt reads it (null when it reads none); the bit
// depth of its PNG's IHDR goes to bitDepth.
QImage RevealedPicture(const std::string& path, int* bitDepth = nullptr);
