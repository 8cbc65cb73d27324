#include "store/PictureFile.h"

#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "platform/formats/PngImage.h"
#include "store/Concealment.h"

#include <cstdint>
#include <exception>
#include <vector>

namespace {

// Each attempt either puts a new picture into the view or leaves it untouched; a reader's refusal
// (or any other failure of the attempt) only means the next format is tried.
bool TryPng(const std::vector<std::uint8_t>& bytes, TImage& view)
{
    try {
        TPngImage png;
        png.LoadFromBytes(bytes);
        view.Picture().Assign(png);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TryByExtension(const std::vector<std::uint8_t>& bytes, const char* extension, TImage& view)
{
    try {
        view.Picture().LoadFromBytes(bytes, extension);
        view.SetTransparent(true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void ReadPictureFile(const std::string& P, TImage& view)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = ReadWholeFile(P);
    } catch (const EInOutError&) {
        return;  // missing, unreadable or not a file at all: nothing to show, the old picture stays
    }
    if (bytes.size() < kConcealedMinimumSize)
        throw EInOutError(P + ": Read beyond end of file");

    ToggleConcealment(bytes);  // reveal the copy; the file itself stays concealed
    if (TryPng(bytes, view))
        return;
    if (TryByExtension(bytes, "gif", view))
        return;
    TryByExtension(bytes, "jpg", view);
}
