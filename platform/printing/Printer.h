// TPrinter: the printer the program prints on, over Qt's QPrinter at the device's own resolution
// (1200 dpi for CUPS queues and PDF files). Printer() gives the one printer of the run, so that what
// the user chose in the setup dialog carries over to the next print; the paper is the queue's own each
// time the dialog opens. One document holds one page; the page is composed in memory and handed to Qt
// at EndDoc, so that Abort can drop it. A job CUPS will not take or print is reported with its reason.
#pragma once

#include <memory>
#include <string>
#include <vector>

class QPrinter;
class TGraphic;

enum class TPrinterOrientation { poPortrait, poLandscape };

// A rectangle in device pixels; Right and Bottom lie just outside it.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

// The drawing surface of the document being printed, in device pixels of the printable page.
class TPrinterCanvas {
public:
    // Draws the picture stretched into rect, smoothly scaled; parts outside the page are cut off.
    void StretchDraw(const TRect& rect, const TGraphic& graphic);

private:
    friend class TPrinter;
    struct TDrawing {
        TRect rect;
        std::shared_ptr<const TGraphic> graphic;  // a copy that shares the pixels
    };
    std::vector<TDrawing> drawings_;
};

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    TPrinterOrientation Orientation() const;
    void SetOrientation(TPrinterOrientation orientation);

    // The printable area in device pixels, for the settings in force now: the sheet less the queue's
    // unprintable margins, turned with the page. The setup dialog can change the paper and the
    // orientation, so read them after BeginDoc.
    int PageWidth() const;
    int PageHeight() const;
    // The whole sheet in the printable area's device pixels: Left and Top are the left and top margins
    // negated, Right and Bottom the page size plus the right and bottom margins.
    TRect SheetRect() const;

    // The CUPS queue, or the PDF file when printing to a file; "" when there is neither.
    std::string PrinterName() const;
    // Prints into a PDF file instead of a queue (the dialog offers the same as "Print to File (PDF)").
    void SetOutputFileName(const std::string& path);

    // Before the setup dialog: one copy; moves to the queue the dialog will show (the one chosen before
    // while it is installed, else the default queue, else the first) and takes that queue's defaults:
    // its paper, duplex and colour. The orientation stays. Raises EPrinter when no printer is installed
    // (CUPS has no queue) or no print service answers, each said as such. A printer set to print into a file keeps its
    // file and its other settings.
    void TakeQueueDefaults();

    // BeginDoc raises EPrinter when the chosen queue is not installed or the print service has stopped; EndDoc raises
    // EPrinter naming the printer when Qt cannot begin the document there (no queue, a file that cannot be written),
    // and with CUPS's reason when the queue refuses jobs, is stopped, or refuses or cancels this one.
    void BeginDoc();
    void EndDoc();
    // Drops the document: nothing is sent and no file is written.
    void Abort();
    bool Printing() const { return printing_; }

    // Valid between BeginDoc and EndDoc or Abort.
    TPrinterCanvas& Canvas();

    QPrinter& Device() { return *printer_; }  // platform use: the setup dialog works on it

private:
    void SendPage();
    void CheckPrinterInstalled() const;

    std::unique_ptr<QPrinter> printer_;
    TPrinterCanvas canvas_;
    bool printing_ = false;
};

// The printer of this run, made on first use; the application object must exist.
TPrinter& Printer();
