// Linked into suites that print into PDF files only: CUPS clients in them find no scheduler, so a
// printer installed on the machine can neither take a job nor change what the dialog offers.
#include <cstdlib>

namespace {

const bool noPrintServer = [] { return ::setenv("CUPS_SERVER", "/nonexistent/frimble-no-cupsd.sock", 1) == 0; }();

}  // namespace
