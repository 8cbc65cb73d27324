// TPrinterSetupDialog: the printer setup dialog over Qt's print dialog. Execute opens it modal on the
// current printer (Printer()) or on the one given, on the queue's own paper and defaults with the
// orientation as set (under Properties, Page) and one copy; what the user accepts, paper included,
// stays with the printer.
// Print to File offers a PDF named after the picture on show (PrintFileName.h). With no printer
// installed it raises EPrinter and opens nothing. It prints nothing itself.
#pragma once

#include <string>

class TControl;
class TPrinter;

class TPrinterSetupDialog {
public:
    // owner: the control whose window the dialog sits over; nullptr for the active window. Made here,
    // so that a window can hold its dialog while printing's code is loaded only when first used.
    explicit TPrinterSetupDialog(TControl* owner = nullptr) : owner_(owner) {}

    // True when the user accepted the dialog, false when it was cancelled.
    bool Execute();
    bool Execute(TPrinter& printer);

    // The name of the picture on show (its file name without ".rzz"), which Print to File's file is
    // named after; "" for none.
    void SetPictureName(const std::string& name) { pictureName_ = name; }

private:
    TControl* owner_;
    std::string pictureName_;
    std::string offered_;  // the file Print to File offered last
};
