#include "store/PictureView.h"

#include "platform/Image.h"
#include "store/PictureFile.h"

void ReadPictureFile(const std::string& P, TImage& view)
{
    const TReaderRule* reader = ReadConcealedPicture(P, view.Picture());
    if (reader != nullptr && reader->ShowsTransparent)
        view.SetTransparent(true);
}
