#include "store/PictureView.h"

#include "platform/Image.h"
#include "store/PictureFile.h"
#include "store/PictureStore.h"

namespace {

void ShowAsReaderAsks(const TReaderRule* reader, TImage& view)
{
    if (reader != nullptr && reader->ShowsTransparent)
        view.SetTransparent(true);
}

}  // namespace

void ReadPictureFile(const std::string& P, TImage& view)
{
    ShowAsReaderAsks(ReadConcealedPicture(P, view.Picture()), view);
}

void ReadPictureFile(const std::string& P, TImage& view, TPictureStore& store)
{
    store.ReadAhead().CancelPending();
    ShowAsReaderAsks(ReadConcealedPicture(P, view.Picture(), store.Cache()), view);
}
