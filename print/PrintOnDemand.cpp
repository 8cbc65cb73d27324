#include "print/PrintOnDemand.h"

#include "platform/files/LoadableModule.h"

void PrintPictureOnDemand(const TPicture& picture, TPrinterSetupDialog& dialog)
{
    // dlsym gives the entry as a data pointer; POSIX guarantees that it converts to the function's type.
    const auto print = reinterpret_cast<TPrintPictureEntry>(ModuleFunction(kPrintingModule, kPrintPictureEntry));
    print(picture, dialog);
}
