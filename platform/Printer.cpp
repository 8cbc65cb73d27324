#include "platform/Printer.h"

#include "platform/Exceptions.h"
#include "platform/Graphic.h"
#include "platform/PictureShrink.h"
#include "platform/PrinterQueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRect>
#include <QStringList>

#include <algorithm>
#include <cstdint>

namespace {

bool PrintsToFile(const QPrinter& printer) { return printer.outputFormat() == QPrinter::PdfFormat; }

// Finer detail than this does not show on paper; a larger picture is shrunk to it before Qt embeds it.
constexpr int kMostPrintedDpi = 600;
// Qt's PDF engine holds about seven bytes a pixel of an image while it embeds it: a picture is handed
// over in bands of rows of about this many pixels, each a separate image placed edge to edge.
constexpr std::int64_t kBandPixels = 4 << 20;

// The picture's pixels at no more than kMostPrintedDpi in the target, in their own layout.
QImage PrintedPixels(const QImage& pixels, const QRect& target, int deviceDpi)
{
    const auto most = [deviceDpi](int device) {
        return static_cast<int>(
            std::max<std::int64_t>(1, (std::int64_t{device} * kMostPrintedDpi + deviceDpi - 1) / deviceDpi));
    };
    const QSize fewer(std::min(pixels.width(), most(target.width())), std::min(pixels.height(), most(target.height())));
    if (fewer == pixels.size())
        return pixels;
    const QImage shrunk = Shrink(pixels, fewer);
    // A layout the shrink does not read goes in at its own size; the bands still bound the memory.
    return shrunk.isNull() ? pixels : shrunk;
}

// Draws the pixels stretched into target in bands of whole rows; each band's edges fall on whole
// device pixels, so the bands meet without gap or overlap.
void DrawInBands(QPainter& painter, const QImage& pixels, const QRect& target)
{
    const int rows = pixels.height();
    const int bandRows = static_cast<int>(std::clamp<std::int64_t>(kBandPixels / std::max(1, pixels.width()), 1, rows));
    const auto deviceRow = [&](int row) {
        return target.top() + static_cast<int>(std::int64_t{target.height()} * row / rows);
    };
    for (int row = 0; row < rows; row += bandRows) {
        const int end = std::min(rows, row + bandRows);
        const QRect band(target.left(), deviceRow(row), target.width(), deviceRow(end) - deviceRow(row));
        if (bandRows == rows)
            painter.drawImage(band, pixels);
        else if (!band.isEmpty())
            painter.drawImage(band, pixels.copy(0, row, pixels.width(), end - row));
    }
}

}  // namespace

void TPrinterCanvas::StretchDraw(const TRect& rect, const TGraphic& graphic)
{
    drawings_.push_back({rect, std::shared_ptr<const TGraphic>(graphic.Clone())});
}

TPrinter::TPrinter() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

TPrinter::~TPrinter() = default;

TPrinterOrientation TPrinter::Orientation() const
{
    return printer_->pageLayout().orientation() == QPageLayout::Landscape ? TPrinterOrientation::poLandscape
                                                                          : TPrinterOrientation::poPortrait;
}

void TPrinter::SetOrientation(TPrinterOrientation orientation)
{
    printer_->setPageOrientation(orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                                 : QPageLayout::Portrait);
}

int TPrinter::PageWidth() const { return printer_->width(); }

int TPrinter::PageHeight() const { return printer_->height(); }

std::string TPrinter::PrinterName() const
{
    const QString name = PrintsToFile(*printer_) ? printer_->outputFileName() : printer_->printerName();
    return name.toStdString();
}

void TPrinter::SetOutputFileName(const std::string& path) { printer_->setOutputFileName(QString::fromStdString(path)); }

void TPrinter::TakeQueueDefaults()
{
    if (PrintsToFile(*printer_))
        return;
    const QStringList queues = QPrinterInfo::availablePrinterNames();
    if (queues.isEmpty())
        throw EPrinter("Printer: cannot print: no printer is installed");
    QString name = printer_->printerName();
    if (!queues.contains(name))
        name = QPrinterInfo::defaultPrinterName();
    if (!queues.contains(name))
        name = queues.front();
    const QPrinterInfo queue = QPrinterInfo::printerInfo(name);
    // Qt gives a new printer the locale's paper, not the queue's.
    const QPageLayout::Orientation orientation = printer_->pageLayout().orientation();
    printer_->setPrinterName(name);
    if (queue.defaultPageSize().isValid())
        printer_->setPageSize(queue.defaultPageSize());
    // The margins are the sheet's unprintable edges as the queue gives them, as the dialog sets them.
    printer_->setPageMargins(printer_->pageLayout().minimumMargins(), printer_->pageLayout().units());
    printer_->setPageOrientation(orientation);
    printer_->setDuplex(queue.defaultDuplexMode());
    printer_->setColorMode(queue.defaultColorMode());
}

void TPrinter::BeginDoc()
{
    if (printing_)
        throw EPrinter(PrinterName() + ": cannot begin the document: a document is already being printed");
    CheckPrinterInstalled();
    canvas_.drawings_.clear();
    printing_ = true;
}

void TPrinter::EndDoc()
{
    if (!printing_)
        throw EPrinter(PrinterName() + ": cannot end the document: no document has begun");
    // The page is dropped and printing ends whether or not it could be sent.
    struct TClose {
        TPrinter& printer;
        ~TClose()
        {
            printer.canvas_.drawings_.clear();
            printer.printing_ = false;
        }
    } close{*this};
    SendPage();
}

void TPrinter::Abort()
{
    canvas_.drawings_.clear();
    printing_ = false;
}

TPrinterCanvas& TPrinter::Canvas()
{
    if (!printing_)
        throw EPrinter(PrinterName() + ": cannot draw: no document has begun");
    return canvas_;
}

void TPrinter::CheckPrinterInstalled() const
{
    if (PrintsToFile(*printer_))
        return;  // a file that cannot be written shows when the document begins in Qt
    const QString name = printer_->printerName();
    if (name.isEmpty())
        throw EPrinter("Printer: cannot begin the document: no printer is installed");
    // The queue the dialog chose may have gone since; Qt would then drop the job without a word.
    if (QPrinterInfo::printerInfo(name).isNull())
        throw EPrinter(name.toStdString() + ": cannot begin the document: the printer is not installed");
}

// Qt's print engines cannot abandon a document once a painter has begun on them: in Qt 6.4
// QPrinter::abort() does nothing on the CUPS and PDF engines and QPainter::end() always sends the job.
// So the page is painted only here, when it is complete. Once QPrinter::abort() drops the job on
// these engines, the canvas can paint straight onto the printer again.
void TPrinter::SendPage()
{
    const std::string name = PrinterName();
    if (PrintsToFile(*printer_)) {
        if (name.empty())
            throw EPrinter("Printer: cannot begin the document: no printer and no output file is chosen");
        // Qt says only that it failed; opening the file first tells why.
        QFile file(printer_->outputFileName());
        if (!file.open(QIODevice::WriteOnly))
            throw EPrinter(name + ": cannot begin the document: " + file.errorString().toStdString());
    }
    const bool toQueue = !PrintsToFile(*printer_);
    int newestJob = 0;
    if (toQueue) {
        CheckQueueTakesJobs(name);
        newestJob = NewestJobId(name);
    }

    QPainter painter;
    if (!painter.begin(printer_.get()))
        throw EPrinter(name + ": cannot begin the document: " +
                       (PrintsToFile(*printer_) ? "the file cannot be written" : "the print system refused it"));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const TPrinterCanvas::TDrawing& drawing : canvas_.drawings_) {
        const TRect& r = drawing.rect;
        const QRect target(r.Left, r.Top, r.Width(), r.Height());
        if (drawing.graphic->Empty() || target.isEmpty())
            continue;
        // The pixels are shared with the picture on show; only a shrunk copy or a band is new.
        DrawInBands(painter, PrintedPixels(drawing.graphic->Pixels(), target, printer_->resolution()), target);
    }
    if (!painter.end() || printer_->printerState() == QPrinter::Error)
        throw EPrinter(name + ": cannot end the document: the print system refused it");
    if (toQueue)
        CheckJobQueued(name, newestJob);
}

TPrinter& Printer()
{
    static TPrinter* printer = nullptr;
    if (printer == nullptr) {
        printer = new TPrinter;
        // Qt's printer support must still be there when the printer goes, so it goes with the application.
        qAddPostRoutine([] {
            delete printer;
            printer = nullptr;
        });
    }
    return *printer;
}
