// Printing the picture on show: the orientation chosen for it before the setup dialog, then one page
// with the picture enlarged to nearly fill the printable page and centred on the sheet. Borrows the picture for the one
// job; the arithmetic lives in PrintLayout.h. Printer failures leave as EPrinter for the application's handler.
#pragma once

class TPicture;
class TPrinter;
class TPrinterSetupDialog;

// What the user is told when the view holds no picture; no dialog opens then.
inline constexpr const char* kNothingToPrint = "There is no picture to print.";

void PrintPicture(const TPicture& picture, TPrinter& printer, TPrinterSetupDialog& dialog);
