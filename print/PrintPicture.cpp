#include "print/PrintPicture.h"

#include "platform/window/Application.h"
#include "platform/formats/Picture.h"
#include "platform/printing/Printer.h"
#include "platform/printing/PrinterSetupDialog.h"
#include "print/PrintLayout.h"

void PrintPicture(const TPicture& picture, TPrinter& printer, TPrinterSetupDialog& dialog)
{
    const TGraphic* graphic = picture.Graphic();
    if (graphic == nullptr || graphic->Empty()) {
        Application().ShowMessage(kNothingToPrint);
        return;
    }
    // The natural size of the decoded picture, not the size at which the view shows it.
    const TPrintSize natural{picture.Width(), picture.Height()};

    printer.SetOrientation(OrientationFor(natural));
    if (!dialog.Execute(printer))
        return;  // cancelled: nothing is printed and the orientation stays as set

    // No title is given, so the print job's name stays empty.
    printer.BeginDoc();
    try {
        // The page size holds for the settings accepted in the dialog, so it is read only now.
        const TPrintLayout layout = LayoutOnPage(
            natural,
            [&printer] {
                return TPrintSize{printer.PageWidth(), printer.PageHeight()};
            },
            printer.SheetRect());
        printer.Canvas().StretchDraw(layout.Target, *graphic);
    } catch (...) {
        printer.Abort();  // leaves no half-made job behind
        throw;
    }
    printer.EndDoc();
}
