#include "ProgramSteps.h"

#include "store/PictureFile.h"

#include <stdexcept>

void DecodeAsTheProgramDoes(const std::vector<std::uint8_t>& bytes, TPicture& picture)
{
    // The program reads a file straight into shared bytes; a benchmark's bytes are copied there first.
    TSharedBytes shared = TSharedBytes::Copy(bytes);
    if (DecodeRevealedPicture(shared, picture) == nullptr)
        throw std::runtime_error("no reader accepts the picture");
}
