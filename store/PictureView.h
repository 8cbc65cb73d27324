// Putting one concealed picture file into a picture control: the store's window-free read, then the
// view's transparent display as the reader that took the file asks for it.
#pragma once

#include <string>

class TImage;
class TPictureStore;
struct TDecodedPicture;

// Reads the concealed picture file at P into view's picture. The GIF and JPEG readers switch the view's
// transparent display on, the PNG reader leaves it as it was. When the file cannot be read or no reader
// accepts it, the view keeps its picture. The view is named after the picture it now shows (its file
// name without ".rzz"), for assistive technology. A file shorter than 11 bytes raises EInOutError
// ("<P>: Read beyond end of file").
void ReadPictureFile(const std::string& P, TImage& view);

// The same through store's loader, on the calling thread: what has not begun of the read-ahead is
// dropped, and a read-ahead of P under way is waited for; the view ends up as the read above leaves it.
void ReadPictureFile(const std::string& P, TImage& view, TPictureStore& store);

// Puts into view what a read of P done elsewhere gave: read's graphic (none when no reader took the
// file, and the view keeps its picture), with the display and the name as ReadPictureFile leaves them.
void ShowReadPicture(const std::string& P, const TDecodedPicture& read, TImage& view);
