// Writes seeds for the JPEG and PNG reader targets that carry EXIF: a small picture stored turned for
// each of the eight orientations in both byte orders, and a few odd blocks (two APP1 segments, XMP
// before EXIF, an IFD that loops to itself), all made by the tests' own fixture makers.
//   exif_seeds FORMAT FOLDER      FORMAT is jpg or png
#include "ExifFixtures.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

void Write(const std::string& path, const TExifBytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TExifBytes LoopingExif(bool bigEndian)
{
    return TiffOf(bigEndian, {{0x8769, 4, 1, {}, 8}, {0x0112, 3, 1, ShortValue(6, bigEndian)}}, 8);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: exif_seeds jpg|png FOLDER\n");
        return 2;
    }
    const std::string format = argv[1];
    const std::string folder = std::string(argv[2]) + "/";
    const QImage upright = MarkedUpright(12, 20);
    for (int orientation = 1; orientation <= 8; ++orientation)
        for (bool bigEndian : {true, false}) {
            const std::string name = "exif-" + std::to_string(orientation) + (bigEndian ? "-mm." : "-ii.") + format;
            Write(folder + name, format == "jpg" ? OrientedJpeg(upright, orientation, bigEndian)
                                                 : OrientedPng(upright, orientation, bigEndian));
        }
    const TExifBytes plain = format == "jpg" ? OrientedJpeg(upright, 1, true) : OrientedPng(upright, 1, true);
    if (format == "jpg") {
        const TExifBytes stored = OrientedJpeg(upright, 6, true);
        Write(folder + "exif-two-segments.jpg", WithSegment(stored, ExifSegment(PhoneExif(3, false))));
        Write(folder + "exif-ifd-loop.jpg", WithSegment(plain, ExifSegment(LoopingExif(false))));
    } else {
        Write(folder + "exif-ifd-loop.png", WithExifChunk(plain, LoopingExif(true)));
    }
    return 0;
}
