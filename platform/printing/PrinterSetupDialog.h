// TPrinterSetupDialog: the printer setup dialog over Qt's print dialog. Execute opens it modal on the
// current printer (Printer()) or on the one given, on the queue's own paper and defaults with the
// orientation as set (under Properties, Page) and one copy; what the user accepts, paper included,
// stays with the printer.
// With no printer installed it raises EPrinter and opens nothing. It prints nothing itself.
#pragma once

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

private:
    TControl* owner_;
};
