// bench_show: the program's way from a click on Next to the painted picture, timed in-process on a
// real X server, against the bare decode of the same bytes by the library called directly. The main
// window is the program's own TForm1 on a data folder that holds the one picture, so that Next shows
// that picture again. Before each cold show the file is replaced by a fresh copy (a new inode, new
// times), so the program must read and decode it as it would a changed file; the warm show follows
// with the file left as it is, so whatever the program keeps of a picture it has shown can serve it.
// The steps are timed apart by calling the same functions the program calls, one after another:
//
//   read    ReadWholeFile                 reveal  ToggleConcealment on the bytes in memory
//   decode  the readers in the program's order (PNG, GIF, JPEG) into the picture holder
//   load    btnNextClick: ShowPicture, that is all of the above plus the fitting
//   scale   the view's first paint after a new picture less a paint from its kept rendering
//   paint   a paint of the view from its kept rendering, through to the X server
//   show    btnNextClick through to the end of the paint that shows the picture (cold)
//   warm    the same, at once again, with the file unchanged
//
// usage: bench_show [--runs N] [--warmup N] FILE.rzz...   (prints one JSON line a file)
#include "BareDecode.h"
#include "ProgramSteps.h"
#include "platform/decoding/PictureDecoding.h"
#include "Series.h"

#include "app/UMain.h"
#include "platform/window/Application.h"
#include "platform/base/Exceptions.h"
#include "platform/files/FileSystem.h"
#include "platform/formats/Picture.h"
#include "store/Concealment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A round trip to the X server: every request Qt sent before it (the picture's put-image) is done.
void RoundTrip()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return;  // not on X (offscreen): painting ends in memory
    xcb_connection_t* connection = x11->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Runs the event loop until the picture view has kept its size for a while: the window is shown,
// maximized and painted.
void SettleWindow(TForm1& form)
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer still;
    still.start();
    int lastWidth = -1, lastHeight = -1;
    while (total.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        const int w = form.pnImgParent.Width(), h = form.pnImgParent.Height();
        if (w != lastWidth || h != lastHeight || !form.Image2.Visible()) {
            lastWidth = w;
            lastHeight = h;
            still.restart();
        }
        if (still.elapsed() > 700)
            return;
    }
}

void PrintJson(const std::string& file, const TBareResult& bare, int viewW, int viewH, const TSeries& series)
{
    std::printf(
        "{\"file\": \"%s\", \"width\": %d, \"height\": %d, \"channels\": %d, \"pixel_bytes\": %zu, "
        "\"view\": [%d, %d]",
        file.c_str(), bare.width, bare.height, bare.channels, bare.PixelBytes(), viewW, viewH);
    PrintSeriesAndClose(series);
}

void MeasureFile(const std::string& path, int runs, int warmup)
{
    QTemporaryDir folder;
    const QString copy = folder.path() + "/Splashscreen.rzz";
    if (!QFile::copy(QString::fromStdString(path), copy))
        throw std::runtime_error(path + ": cannot copy");
    const std::string picturePath = copy.toStdString();

    std::vector<std::uint8_t> revealed = ReadWholeFile(picturePath);
    ToggleConcealment(revealed);

    TForm1 form(folder.path().toStdString() + "/");
    form.Show();
    SettleWindow(form);
    QWidget& view = *form.Image2.Widget();

    // Fresh copies are made here and renamed over the picture: the same file system, a new inode.
    QTemporaryDir spare;
    const std::filesystem::path sparePath = spare.path().toStdString() + "/fresh.rzz";
    const auto replaceByFreshCopy = [&] {
        std::filesystem::copy_file(path, sparePath, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(sparePath, picturePath);
    };

    TSeries series;
    TBareResult bare;
    TPicture scratch;
    for (int round = 0; round < warmup + runs; ++round) {
        const bool keep = round >= warmup;
        // Alternate which comes first, so that neither always finds the other's warm caches.
        for (int part = 0; part < 2; ++part) {
            if ((part == 0) == (round % 2 == 0)) {
                const double t0 = NowMs();
                bare = BareDecode(revealed);
                const double t1 = NowMs();
                if (keep)
                    series["bare"].push_back(t1 - t0);
            } else {
                // The steps one by one.
                const double s0 = NowMs();
                std::vector<std::uint8_t> bytes = ReadWholeFile(picturePath);
                const double s1 = NowMs();
                ToggleConcealment(bytes);
                const double s2 = NowMs();
                DecodeAsTheProgramDoes(bytes, scratch);
                const double s3 = NowMs();
                scratch.Clear();
                replaceByFreshCopy();
                // The program's own path: Next, then the paint it asked for.
                const double t0 = NowMs();
                form.btnNextClick(nullptr);
                form.WaitUntilShown();  // a changed file is decoded off the window's thread
                const double t1 = NowMs();
                view.repaint();
                RoundTrip();
                const double t2 = NowMs();
                view.repaint();
                RoundTrip();
                const double t3 = NowMs();
                QApplication::processEvents();
                const double w0 = NowMs();
                form.btnNextClick(nullptr);
                form.WaitUntilShown();
                view.repaint();
                RoundTrip();
                const double w1 = NowMs();
                if (keep) {
                    series["warm"].push_back(w1 - w0);
                    series["read"].push_back(s1 - s0);
                    series["reveal"].push_back(s2 - s1);
                    series["decode"].push_back(s3 - s2);
                    series["load"].push_back(t1 - t0);
                    series["scale"].push_back((t2 - t1) - (t3 - t2));
                    series["paint"].push_back(t3 - t2);
                    series["show"].push_back(t2 - t0);
                }
            }
        }
        QApplication::processEvents();
    }
    PrintJson(path, bare, form.Image2.Width(), form.Image2.Height(), series);
    form.Close();
    QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv)
{
    StartPictureDecoding();  // before Qt and any thread, as the program does
    int runs = 9, warmup = 2;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (a == "--warmup" && i + 1 < argc)
            warmup = std::atoi(argv[++i]);
        else
            files.push_back(a);
    }
    TApplication application(argc, argv);
    application.SetExceptionReporter([](const std::string&, const std::string& message) {
        std::fprintf(stderr, "bench_show: %s\n", message.c_str());
    });
    try {
        for (const std::string& file : files)
            MeasureFile(file, runs, warmup);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_show: %s\n", e.what());
        return 1;
    }
    return 0;
}
