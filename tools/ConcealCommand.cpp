#include "tools/Commands.h"

#include "platform/base/Exceptions.h"
#include "store/Concealment.h"
#include "store/PictureCheck.h"
#include "tools/Escaping.h"
#include "tools/Report.h"
#include "tools/SafeWrite.h"
#include "tools/Wording.h"

namespace {

// Conceals one plain picture; false (with its message given) when it is not one or cannot be written.
//
// The concealed copy is written whole to a temporary file, flushed, and renamed over the original,
// rather than rewriting ten bytes of the original in place with ToggleConcealment. A single ten-byte
// write survives a killed process, but not every power cut: the disk may keep part of it, and a file
// with half its bytes permuted is neither plain nor concealed, so nothing can tell how to mend it. The
// rename swaps complete contents in one step, and the original stays as it was until the copy is on
// disk. What it costs: a copy of the file, write permission on its folder, and a file with several
// hard links keeps the old content under its other names.
bool ConcealPicture(const std::string& file)
{
    std::vector<std::uint8_t> bytes;
    const TFileCheck check = CheckPictureFile(file, bytes);
    switch (check.Verdict) {
        case TFileVerdict::Plain:
            break;
        case TFileVerdict::Shows:
            Complain(file, "already concealed; left as it is");
            return false;
        case TFileVerdict::Unreadable:
            Complain(file, DescribeVerdict(check));
            return false;
        default:
            Complain(file, DescribeVerdict(check) + "; left as it is");
            return false;
    }
    ToggleConcealment(std::span<std::uint8_t>(bytes));
    try {
        ReplaceFileContent(file, bytes);
    } catch (const EInOutError& e) {
        Complain(e.what());
        return false;
    }
    Say(ShownName(file) + ": concealed (" + DescribePicture(check.Picture) + ")");
    return true;
}

}  // namespace

int ConcealPictures(const std::vector<std::string>& files)
{
    int status = kExitSuccess;
    for (const std::string& file : files)
        if (!ConcealPicture(file))
            status = kExitSomeFailed;
    return status;
}
