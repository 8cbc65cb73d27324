#include "store/PictureView.h"

#include "platform/window/Image.h"
#include "store/CollectionRules.h"
#include "store/PictureCache.h"
#include "store/PictureFile.h"
#include "store/PictureStore.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <exception>
#include <string_view>

namespace {

// "Castle" for ".../Data/Castle.rzz": what a screen reader says for the picture on show.
std::string PictureName(const std::string& P)
{
    std::string_view name(P);
    if (const auto slash = name.find_last_of('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    // The search that builds the collection ignores letter case, so "Castle.RZZ" is a picture too.
    const std::string_view extension(kConcealedExtension);
    if (name.size() > extension.size() &&
        std::equal(extension.begin(), extension.end(), name.end() - static_cast<std::ptrdiff_t>(extension.size()),
                   [](char a, char b) {
                       return std::tolower(static_cast<unsigned char>(a)) ==
                              std::tolower(static_cast<unsigned char>(b));
                   }))
        name.remove_suffix(extension.size());
    return std::string(name);
}

}  // namespace

void ReadPictureFile(const std::string& P, TImage& view)
{
    ShowReadPicture(P, ReadPicture(P, TReadPurpose::Show, nullptr), view);
}

void ReadPictureFile(const std::string& P, TImage& view, TPictureStore& store)
{
    const TLoadAnswer answer = store.Loader().ShowNow(P, 0);
    if (answer.Error)
        std::rethrow_exception(answer.Error);
    ShowReadPicture(P, answer.Picture, view);
}

void ShowReadPicture(const std::string& P, const TDecodedPicture& read, TImage& view)
{
    // A picture that did not read leaves the one before on show, and with it that one's name.
    if (read.Graphic == nullptr)
        return;
    view.Picture().Assign(*read.Graphic);
    if (read.Reader->showsTransparent)
        view.SetTransparent(true);
    view.SetAccessibleName(PictureName(P));
}
