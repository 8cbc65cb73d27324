#include "platform/printing/Printer.h"

#include "platform/base/Exceptions.h"
#include "platform/base/Types.h"
#include "platform/pixels/Graphic.h"
#include "platform/printing/PageMargins.h"
#include "platform/printing/PictureEnlarge.h"
#include "platform/pixels/PictureShrink.h"
#include "platform/printing/PrinterQueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <algorithm>
#include <string>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

bool PrintsToFile(const QPrinter& printer) { return printer.outputFormat() == QPrinter::PdfFormat; }

// The page's unprintable margins in device pixels, in the orientation in force. Qt gives a queue's
// margins for the portrait sheet and keeps them unturned on a landscape page (Qt 6.4), so the page is
// laid out in full-page mode and the margins are turned here (PageMargins.h).
TMargins SheetMargins(const QPrinter& printer)
{
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Point);
    const QMarginsF m = layout.minimumMargins();
    const double perPoint = printer.resolution() / 72.0;
    // Rounded outwards, so that nothing is drawn on the edge of the unprintable band.
    const auto px = [perPoint](double pt) { return static_cast<int>(std::ceil(pt * perPoint - 1e-6)); };
    const TMargins portrait{px(m.left()), px(m.top()), px(m.right()), px(m.bottom())};
    return PageMargins(portrait, layout.orientation() == QPageLayout::Landscape);
}

QSize SheetPixels(const QPrinter& printer) { return printer.pageLayout().fullRectPixels(printer.resolution()).size(); }

// Finer detail than this does not show on paper: a picture is enlarged or shrunk to this density in
// the target before Qt embeds it, never beyond the printer's own.
constexpr int kMostPrintedDpi = 600;
// Qt's PDF engine takes several bytes a pixel of an image in fresh memory while it embeds it, and
// fresh memory costs most of the time here: a picture is handed over in bands of rows of about this
// many pixels, each a separate image placed edge to edge, whose memory is reused from band to band and
// stays in the processor's cache.
constexpr std::int64_t kBandPixels = 256 << 10;

// The pixel size at which a picture drawn into target is handed to Qt. At less than half the printed
// density its pixels would print as visible squares, so it is enlarged smoothly to the full density;
// finer than the density, it is shrunk to it; between the two it goes in as it is, since its pixels
// are at most two dots of the printer wide (and its many pixels cost most to embed).
QSize PrintedSize(QSize pixels, const QRect& target, int deviceDpi)
{
    const int dpi = std::min(kMostPrintedDpi, deviceDpi);
    const auto most = [deviceDpi, dpi](int device) {
        return static_cast<int>(std::max<std::int64_t>(1, (std::int64_t{device} * dpi + deviceDpi - 1) / deviceDpi));
    };
    const QSize full(most(target.width()), most(target.height()));
    if (2 * std::int64_t{pixels.width()} < full.width() && 2 * std::int64_t{pixels.height()} < full.height())
        return full;
    return pixels.boundedTo(full);
}

// The picture's pixels at no more than the printed density, in their own layout; a picture with
// fewer pixels is enlarged band by band in DrawInBands instead.
QImage ShrunkForPrint(const QImage& pixels, QSize printed)
{
    const QSize fewer(std::min(pixels.width(), printed.width()), std::min(pixels.height(), printed.height()));
    if (fewer == pixels.size())
        return pixels;
    const QImage shrunk = Shrink(pixels, fewer);
    // A layout the shrink does not read goes in at its own size; the bands still bound the memory.
    return shrunk.isNull() ? pixels : shrunk;
}

// Draws the pixels stretched into target in bands of whole rows of the picture as printed: enlarged
// smoothly to the printed size where it has fewer pixels, as they are otherwise. Each band's edges fall
// on whole device pixels, so the bands meet without gap or overlap.
void DrawInBands(QPainter& painter, const QImage& pixels, QSize printed, const QRect& target)
{
    const bool enlarge = pixels.width() < printed.width() || pixels.height() < printed.height();
    const QSize size = enlarge ? printed.expandedTo(pixels.size()) : pixels.size();
    const int rows = size.height();
    const int bandRows = static_cast<int>(std::clamp<std::int64_t>(kBandPixels / std::max(1, size.width()), 1, rows));
    const auto deviceRow = [&](int row) {
        return target.top() + static_cast<int>(std::int64_t{target.height()} * row / rows);
    };
    // Every band is written into the same memory; Qt keeps nothing of an image once it is drawn.
    std::vector<QRgb> bandPixels(static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(bandRows));
    for (int row = 0; row < rows; row += bandRows) {
        const int end = std::min(rows, row + bandRows);
        const QRect bandRect(target.left(), deviceRow(row), target.width(), deviceRow(end) - deviceRow(row));
        if (bandRect.isEmpty())
            continue;
        QImage band(reinterpret_cast<uchar*>(bandPixels.data()), size.width(), end - row,
                    static_cast<qsizetype>(sizeof(QRgb)) * size.width(), QImage::Format_RGB32);
        if (enlarge) {
            const QImage enlarged = EnlargeBand(pixels, size, row, end - row);
            if (enlarged.isNull())
                continue;  // no memory for the band: it stays blank, as Qt leaves an image it cannot draw
            CopyRowsForPrint(enlarged, 0, band);
        } else {
            CopyRowsForPrint(pixels, row, band);
        }
        painter.drawImage(bandRect, band);
    }
}

}  // namespace

void TPrinterCanvas::StretchDraw(const TRect& rect, const TGraphic& graphic)
{
    drawings_.push_back({rect, std::shared_ptr<const TGraphic>(graphic.Clone())});
}

TPrinter::TPrinter() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) { printer_->setFullPage(true); }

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

int TPrinter::PageWidth() const
{
    const TMargins m = SheetMargins(*printer_);
    return SheetPixels(*printer_).width() - m.Left - m.Right;
}

int TPrinter::PageHeight() const
{
    const TMargins m = SheetMargins(*printer_);
    return SheetPixels(*printer_).height() - m.Top - m.Bottom;
}

TRect TPrinter::SheetRect() const
{
    const TMargins m = SheetMargins(*printer_);
    const QSize sheet = SheetPixels(*printer_);
    return {-m.Left, -m.Top, sheet.width() - m.Left, sheet.height() - m.Top};
}

std::string TPrinter::PrinterName() const
{
    const QString name = PrintsToFile(*printer_) ? printer_->outputFileName() : printer_->printerName();
    return name.toStdString();
}

void TPrinter::SetOutputFileName(const std::string& path) { printer_->setOutputFileName(QString::fromStdString(path)); }

void TPrinter::TakeQueueDefaults()
{
    // Each dialog starts on one copy; its count is under Options, which opens folded.
    printer_->setCopyCount(1);
    printer_->setFullPage(true);
    if (PrintsToFile(*printer_))
        return;
    const QStringList queues = QPrinterInfo::availablePrinterNames();
    if (queues.isEmpty())
        throw EPrinter(std::string("Printer: cannot print: ") +
                       (PrintServiceAnswers() ? "no printer is installed" : kPrintServiceDown));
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
    printer_->setPageOrientation(orientation);
    printer_->setDuplex(queue.defaultDuplexMode());
    printer_->setColorMode(queue.defaultColorMode());
}

void TPrinter::BeginDoc()
{
    if (printing_)
        throw EPrinter(PrinterName() + ": cannot begin the document: a document is already being printed");
    CheckPrinterInstalled();
    // The dialog may have put the layout back to Qt's margins; the page is laid out on the whole sheet.
    printer_->setFullPage(true);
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
        throw EPrinter(name.toStdString() + ": cannot begin the document: " +
                       (PrintServiceAnswers() ? "the printer is not installed" : kPrintServiceDown));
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

    // A picture whose pixels are all grey goes into the PDF in grey, whatever its layout: exactly the
    // same page in a third of the bytes of colour for Qt to compress.
    const QPrinter::ColorMode colourMode = printer_->colorMode();
    const bool grey = std::all_of(canvas_.drawings_.begin(), canvas_.drawings_.end(),
                                  [](const TPrinterCanvas::TDrawing& d) { return AllPixelsGrey(d.graphic->Pixels()); });
    if (grey)
        printer_->setColorMode(QPrinter::GrayScale);
    struct TRestoreColourMode {
        QPrinter& printer;
        QPrinter::ColorMode mode;
        ~TRestoreColourMode() { printer.setColorMode(mode); }
    } restoreColourMode{*printer_, colourMode};

    QPainter painter;
    if (!painter.begin(printer_.get()))
        throw EPrinter(name + ": cannot begin the document: " +
                       (PrintsToFile(*printer_) ? "the file cannot be written" : "the print system refused it"));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Line art gets no JPEG noise around its lines: Qt's PDF engine embeds the pixels losslessly.
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    // The canvas's origin is the printable page's corner; the device's is the sheet's.
    const TMargins margins = SheetMargins(*printer_);
    painter.translate(margins.Left, margins.Top);
    for (const TPrinterCanvas::TDrawing& drawing : canvas_.drawings_) {
        const TRect& r = drawing.rect;
        const QRect target(r.Left, r.Top, r.Width(), r.Height());
        if (drawing.graphic->Empty() || target.isEmpty())
            continue;
        // The pixels are shared with the picture on show; only a shrunk copy or a band is new.
        const QSize printed = PrintedSize(drawing.graphic->Pixels().size(), target, printer_->resolution());
        DrawInBands(painter, ShrunkForPrint(drawing.graphic->Pixels(), printed), printed, target);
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
