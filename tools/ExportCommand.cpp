/*
 * Exports a concealed picture file as a plain picture file. The file is checked and read once, a
 * target name is worked out from out, and the bytes are changed in place and written as a new file
 * that never replaces another. Every refusal prints one complaint and returns kExitSomeFailed, so
 * each failed file counts once.
 */
#include "tools/Commands.h"

#include "platform/base/Exceptions.h"
#include "platform/files/FileSystem.h"
#include "store/Concealment.h"
#include "store/PictureCheck.h"
#include "tools/Escaping.h"
#include "tools/Report.h"
#include "tools/SafeWrite.h"
#include "tools/Wording.h"

#include <sys/stat.h>

namespace {

// Follows symbolic links, so a link to a folder counts as a folder; a path that does not exist is
// not one, and is then used as the file name itself.
bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int ExportPicture(const std::string& file, const std::string& out, bool rename)
{
    std::vector<std::uint8_t> bytes;
    const TFileCheck check = CheckPictureFile(file, bytes);
    if (check.Verdict == TFileVerdict::Plain) {
        Complain(file, DescribeVerdict(check) + "; it can be used as it is");
        return kExitSomeFailed;
    }
    if (check.Verdict != TFileVerdict::Shows) {
        Complain(file, DescribeVerdict(check));
        return kExitSomeFailed;
    }

    // Into a folder, the picture goes under the file's own name with its format's extension. A file
    // name of the wrong extension would open in the wrong program, or in none.
    std::string target =
        IsFolder(out) ? WithSeparator(out) + ChangeFileExt(ExtractFileName(file), ExtensionOf(check.Picture)) : out;
    // Into a folder, cat.rzz holding a PNG becomes folder/cat.png, which fits; a target named
    // cat.gif for that PNG is changed to cat.png only when rename is set.
    if (!ExtensionFits(check.Picture, target)) {
        const std::string fitting = ChangeFileExt(target, ExtensionOf(check.Picture));
        if (!rename) {
            Complain(target, "does not end in an extension of " + check.Picture.Format +
                                 " pictures, which this one is; name it " + ShownName(fitting) +
                                 ", or add --rename to export it under that name");
            return kExitSomeFailed;
        }
        target = fitting;
    }
    // The bytes written are the ones the check read, not a second read of file.
    ToggleConcealment(std::span<std::uint8_t>(bytes));
    try {
        WriteNewFile(target, bytes);
    } catch (const ENameTaken&) {
        Complain(target, "already exists, and is never replaced");
        return kExitSomeFailed;
    } catch (const EInOutError& e) {
        Complain(e.what());
        return kExitSomeFailed;
    }
    Say(ShownName(file) + ": exported to " + ShownName(target) + " (" + DescribePicture(check.Picture) + ")");
    return kExitSuccess;
}
