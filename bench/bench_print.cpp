// bench_print: printing the picture on show from the moment the print dialog is accepted to the job
// handed to CUPS: what PrintPicture does once the dialog returns (begin the document, lay the picture
// out on the page, draw it, end the document), on the program's own printer object and its default
// queue (CUPS_SERVER names the scheduler, LPDEST the queue), on that queue's own paper as the dialog
// would open it. Between runs an outside command may wait for the queue to
// go idle, untimed.
//
//   begin   BeginDoc, the layout and the canvas's StretchDraw
//   end     EndDoc: the page painted into Qt's print engine and the job sent, until CUPS has it
//   total   both
//
// usage: bench_print [--runs N] [--warmup N] [--between COMMAND] FILE.rzz...   (one JSON line a file)
#include "ProgramSteps.h"
#include "platform/decoding/PictureDecoding.h"
#include "Series.h"

#include "platform/window/Application.h"
#include "platform/files/FileSystem.h"
#include "platform/formats/Picture.h"
#include "platform/printing/Printer.h"
#include "print/PrintLayout.h"
#include "store/Concealment.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void MeasureFile(const std::string& path, int runs, int warmup, const std::string& between)
{
    std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    ToggleConcealment(bytes);
    TPicture picture;
    DecodeAsTheProgramDoes(bytes, picture);
    const TPrintSize natural{picture.Width(), picture.Height()};

    TPrinter& printer = Printer();
    printer.SetOrientation(OrientationFor(natural));  // done before the dialog opens
    printer.TakeQueueDefaults();                      // as the dialog does when it opens
    TSeries series;
    for (int round = 0; round < warmup + runs; ++round) {
        const double t0 = NowMs();
        printer.BeginDoc();
        const TPrintLayout layout = LayoutOnPage(
            natural,
            [&printer] {
                return TPrintSize{printer.PageWidth(), printer.PageHeight()};
            },
            printer.SheetRect());
        printer.Canvas().StretchDraw(layout.Target, *picture.Graphic());
        const double t1 = NowMs();
        printer.EndDoc();
        const double t2 = NowMs();
        if (round >= warmup) {
            series["begin"].push_back(t1 - t0);
            series["end"].push_back(t2 - t1);
            series["total"].push_back(t2 - t0);
        }
        if (!between.empty() && std::system(between.c_str()) != 0)
            throw std::runtime_error("the command between runs failed: " + between);
    }
    std::printf("{\"file\": \"%s\", \"width\": %d, \"height\": %d, \"printer\": \"%s\", \"page\": [%d, %d]",
                path.c_str(), natural.Width, natural.Height, printer.PrinterName().c_str(), printer.PageWidth(),
                printer.PageHeight());
    PrintSeriesAndClose(series);
}

}  // namespace

int main(int argc, char** argv)
{
    StartPictureDecoding();  // before Qt and any thread, as the program does
    int runs = 9, warmup = 1;
    std::string between;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (a == "--warmup" && i + 1 < argc)
            warmup = std::atoi(argv[++i]);
        else if (a == "--between" && i + 1 < argc)
            between = argv[++i];
        else
            files.push_back(a);
    }
    TApplication application(argc, argv);
    try {
        for (const std::string& file : files)
            MeasureFile(file, runs, warmup, between);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_print: %s\n", e.what());
        return 1;
    }
    return 0;
}
