#include "platform/printing/PrinterSetupDialog.h"

#include "platform/window/Control.h"
#include "platform/window/OwnerWindow.h"
#include "platform/printing/PrintFileName.h"
#include "platform/printing/Printer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QStandardPaths>
#include <QWidget>

namespace {

// Qt 6.4's print dialog can keep the paper of the printer as it was when it opened: the paper picked
// under Properties, or the default paper of another queue picked in the list, then never reaches the
// printer, nor the job. Its properties dialog, made afresh for the queue picked, shows what the user
// sees and accepts, so the paper and orientation are taken from there. This can go once QPrintDialog
// hands the properties' page layout to the printer itself.
void TakeWhatThePropertiesShow(const QPrintDialog& dialog, QPrinter& printer)
{
    const auto* sizes = dialog.findChild<QComboBox*>("pageSizeCombo");
    if (sizes == nullptr)
        return;
    const QPageSize paper = sizes->currentData().value<QPageSize>();
    const QWidget* properties = sizes->window();
    const auto* landscape = properties->findChild<QRadioButton*>("landscape");
    const auto* portrait = properties->findChild<QRadioButton*>("portrait");
    if (paper.isValid() && !paper.isEquivalentTo(printer.pageLayout().pageSize())) {
        const QPageLayout::Orientation orientation = printer.pageLayout().orientation();
        printer.setPageSize(paper);
        printer.setPageOrientation(orientation);
    }
    if (landscape != nullptr && landscape->isChecked())
        printer.setPageOrientation(QPageLayout::Landscape);
    else if (portrait != nullptr && portrait->isChecked())
        printer.setPageOrientation(QPageLayout::Portrait);
}

// Qt 6.4's dialog offers a file name of its own only on xcb ("print.pdf" in the home folder); on
// Wayland it offers the bare home folder, which cannot be written. So the file is offered here: named
// after the picture, in the documents folder, or in the folder of the file last offered. A file the
// user named himself stays as he named it. Returns what the dialog offers.
std::string OfferFileNamedAfter(const std::string& pictureName, const std::string& offeredBefore,
                                const QPrintDialog& dialog, const QPrinter& printer)
{
    auto* fileName = dialog.findChild<QLineEdit*>("filename");
    if (fileName == nullptr)
        return {};
    const QString before = printer.outputFileName();
    if (!before.isEmpty() && before.toStdString() != offeredBefore)
        return fileName->text().toStdString();
    const QString folder = before.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                            : QFileInfo(before).absolutePath();
    std::string offered = OfferedPdfFile(pictureName, folder.toStdString(), QDir::homePath().toStdString());
    fileName->setText(QString::fromStdString(offered));
    return offered;
}

}  // namespace

bool TPrinterSetupDialog::Execute() { return Execute(Printer()); }

bool TPrinterSetupDialog::Execute(TPrinter& printer)
{
    QWidget* parent = OwnerWindow(owner_ != nullptr ? owner_->Widget() : nullptr);
    // The dialog shows what the printer holds: the queue's own paper, not Qt's default for a new printer,
    // and one copy.
    printer.TakeQueueDefaults();
    QPrintDialog dialog(&printer.Device(), parent);
    offered_ = OfferFileNamedAfter(pictureName_, offered_, dialog, printer.Device());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    TakeWhatThePropertiesShow(dialog, printer.Device());
    return true;
}
