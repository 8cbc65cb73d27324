// bench_upright: what standing a phone's picture upright costs, in a process of its own for each file.
// The first decode's peak: how far the resident peak (VmHWM) grew over it, against the 448 MiB a
// decode may take. Then, timed apart: the EXIF Orientation read through libexif, the whole decode in
// the program's order, and the decode of the same bytes with the EXIF header spoilt, so that they
// stand as stored: the turn's own cost, on the very same pixels.
//
// usage: bench_upright [--runs N] FILE.rzz   (prints one JSON line)
#include "ProgramSteps.h"
#include "Series.h"

#include "platform/files/FileSystem.h"
#include "platform/formats/Picture.h"
#include "platform/formats/Orientation.h"
#include "store/Concealment.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

namespace {

// Peak resident size so far, in kB.
long PeakKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 9;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            file = a;
    }
    try {
        std::vector<std::uint8_t> bytes = ReadWholeFile(file);
        ToggleConcealment(bytes);
        const long before = PeakKb();
        {
            TPicture picture;
            DecodeAsTheProgramDoes(bytes, picture);
        }
        const long after = PeakKb();
        // "Exif" becomes "Exix": no reader takes the segment for EXIF any more.
        std::vector<std::uint8_t> asStored = bytes;
        for (std::size_t i = 0; i + 6 <= asStored.size() && i < 65536; ++i)
            if (std::equal(asStored.begin() + static_cast<std::ptrdiff_t>(i),
                           asStored.begin() + static_cast<std::ptrdiff_t>(i) + 5, "Exif")) {
                asStored[i + 3] = 'x';
                break;
            }
        TPicture picture;
        TSeries series;
        int orientation = 0;
        for (int run = 0; run < runs; ++run) {
            const double t0 = NowMs();
            for (int i = 0; i < 100; ++i)
                orientation = static_cast<int>(JpegOrientation(bytes));
            const double t1 = NowMs();
            DecodeAsTheProgramDoes(bytes, picture);
            const double t2 = NowMs();
            picture.Clear();
            DecodeAsTheProgramDoes(asStored, picture);
            const double t3 = NowMs();
            picture.Clear();
            series["exif"].push_back((t1 - t0) / 100);
            series["decode"].push_back(t2 - t1);
            series["as_stored"].push_back(t3 - t2);
        }
        std::printf("{\"file\": \"%s\", \"orientation\": %d, \"peak_growth_mb\": %.1f, \"exif_bytes\": %zu",
                    file.c_str(), orientation, static_cast<double>(after - before) / 1024.0, bytes.size());
        PrintSeriesAndClose(series);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_upright: %s\n", e.what());
        return 1;
    }
    return 0;
}
