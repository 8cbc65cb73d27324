#include "store/PictureFile.h"

#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/Picture.h"
#include "store/Concealment.h"

#include <cstdint>
#include <exception>
#include <vector>

const TReaderRule* ReadConcealedPicture(const std::string& P, TPicture& picture)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = ReadWholeFile(P);
    } catch (const EInOutError&) {
        return nullptr;  // missing, unreadable or not a file at all: nothing to show, the old picture stays
    }
    if (bytes.size() < kConcealedMinimumSize)
        throw EInOutError(P + ": Read beyond end of file");

    ToggleConcealment(bytes);  // reveal the copy; the file itself stays concealed
    for (const TReaderRule& reader : kReaderOrder) {
        // Each attempt either replaces the picture or leaves it untouched; a reader's refusal (or any
        // other failure of the attempt) only means the next format is tried.
        try {
            picture.LoadFromBytes(bytes, reader.Extension);
            return &reader;
        } catch (const std::exception&) {
        }
    }
    return nullptr;
}
