// Printing from the program through its printing module, modules/frimble-printing.so beside the
// executable:
// Qt's print support, CUPS and what they bring (TLS, Kerberos, Avahi ...) are loaded the first time
// Print is clicked instead of at every start. The module holds print/ and the platform's printer; the
// printer and what the user chose in its setup dialog live there for the rest of the run.
#pragma once

class TPicture;
class TPrinterSetupDialog;

inline constexpr const char* kPrintingModule = "frimble-printing.so";
// The module's one entry: PrintPicture (PrintPicture.h) on the run's printer (Printer()).
inline constexpr const char* kPrintPictureEntry = "FrimblePrintPicture";
using TPrintPictureEntry = void (*)(const TPicture& picture, TPrinterSetupDialog& dialog);

// PrintPicture on the run's printer, in the printing module (loaded the first time). A module that
// cannot be loaded raises EInOutError naming it; printing's own failures leave as EPrinter.
void PrintPictureOnDemand(const TPicture& picture, TPrinterSetupDialog& dialog);
