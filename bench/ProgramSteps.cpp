#include "ProgramSteps.h"

#include "platform/Picture.h"
#include "platform/formats/PngImage.h"

#include <exception>

void DecodeAsTheProgramDoes(const std::vector<std::uint8_t>& bytes, TPicture& picture)
{
    try {
        TPngImage png;
        png.LoadFromBytes(bytes);
        picture.Assign(png);
        return;
    } catch (const std::exception&) {
    }
    try {
        picture.LoadFromBytes(bytes, "gif");
        return;
    } catch (const std::exception&) {
    }
    picture.LoadFromBytes(bytes, "jpg");
}
