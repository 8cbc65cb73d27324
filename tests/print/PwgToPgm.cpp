// pwg_to_pgm: the first page of a PWG raster file as a grey PGM picture, for end-to-end tests that look
// at what a driverless printer received. Prints "WIDTH_PT HEIGHT_PT DPI" of the sheet.
//
// usage: pwg_to_pgm IN.pwg OUT.pgm
#include "PwgRaster.h"

#include <cstdio>
#include <exception>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pwg_to_pgm IN.pwg OUT.pgm\n");
        return 2;
    }
    try {
        const TPwgPage page = ReadPwgPage(argv[1]);
        std::ofstream out(argv[2], std::ios::binary);
        out << "P5\n" << page.Grey.Width << ' ' << page.Grey.Height << "\n255\n";
        out.write(reinterpret_cast<const char*>(page.Grey.Grey.data()),
                  static_cast<std::streamsize>(page.Grey.Grey.size()));
        if (!out)
            throw std::runtime_error(std::string(argv[2]) + ": cannot write");
        std::printf("%d %d %d\n", page.WidthPt, page.HeightPt, page.DpiX);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pwg_to_pgm: %s\n", e.what());
        return 1;
    }
    return 0;
}
