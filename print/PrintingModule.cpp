// The printing module's entry (PrintOnDemand.h): the program calls it each time Print is clicked.
#include "platform/printing/Printer.h"
#include "print/PrintOnDemand.h"
#include "print/PrintPicture.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) void FrimblePrintPicture(const TPicture& picture,
                                                                           TPrinterSetupDialog& dialog)
{
    PrintPicture(picture, Printer(), dialog);
}

// The entry keeps the type the program calls it with.
static_assert(std::is_same_v<decltype(&FrimblePrintPicture), TPrintPictureEntry>);
