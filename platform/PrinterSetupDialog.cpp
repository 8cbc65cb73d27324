#include "platform/PrinterSetupDialog.h"

#include "platform/Control.h"
#include "platform/Printer.h"

#include <QApplication>
#include <QPrintDialog>
#include <QWidget>

TPrinterSetupDialog::TPrinterSetupDialog(TControl* owner) : owner_(owner) {}

bool TPrinterSetupDialog::Execute() { return Execute(Printer()); }

bool TPrinterSetupDialog::Execute(TPrinter& printer)
{
    QWidget* parent =
        owner_ != nullptr && owner_->Widget() != nullptr ? owner_->Widget()->window() : QApplication::activeWindow();
    // The dialog shows what the printer holds: the queue's own paper, not Qt's default for a new printer.
    printer.TakeQueueDefaults();
    QPrintDialog dialog(&printer.Device(), parent);
    return dialog.exec() == QDialog::Accepted;
}
