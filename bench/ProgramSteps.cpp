#include "ProgramSteps.h"

#include "store/PictureFile.h"

#include <stdexcept>

void DecodeAsTheProgramDoes(const std::vector<std::uint8_t>& bytes, TPicture& picture)
{
    if (DecodeRevealedPicture(bytes, picture) == nullptr)
        throw std::runtime_error("no reader accepts the picture");
}
