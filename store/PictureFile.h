// Reading one concealed picture file into a picture control. The file is read once and revealed in
// memory; the revealed bytes are offered to the PNG, GIF and JPEG readers in that order. The file is
// never written, renamed or locked, so nothing that happens during a read can damage it.
#pragma once

#include <string>

class TImage;

// Reads the concealed picture file at P into view's picture. The GIF and JPEG readers switch the view's
// transparent display on, the PNG reader leaves it as it was. When the file cannot be read or no reader
// accepts it, the view keeps its picture. A file shorter than 11 bytes raises EInOutError
// ("<P>: Read beyond end of file").
void ReadPictureFile(const std::string& P, TImage& view);
