#include "platform/Printer.h"

#include "platform/Exceptions.h"
#include "platform/Graphic.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRect>

namespace {

bool PrintsToFile(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat;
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

void TPrinter::SetOutputFileName(const std::string& path)
{
    printer_->setOutputFileName(QString::fromStdString(path));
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

    QPainter painter;
    if (!painter.begin(printer_.get()))
        throw EPrinter(name + ": cannot begin the document: " +
                       (PrintsToFile(*printer_) ? "the file cannot be written" : "the print system refused it"));
    for (const TPrinterCanvas::TDrawing& drawing : canvas_.drawings_) {
        const TRect& r = drawing.rect;
        drawing.graphic->StretchDraw(painter, QRect(r.Left, r.Top, r.Width(), r.Height()));
    }
    if (!painter.end() || printer_->printerState() == QPrinter::Error)
        throw EPrinter(name + ": cannot end the document: the print system refused it");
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
