#include "tools/Commands.h"

#include "platform/base/Exceptions.h"
#include "platform/files/FileSystem.h"
#include "store/CollectionRules.h"
#include "store/Concealment.h"
#include "store/PictureCheck.h"
#include "tools/Escaping.h"
#include "tools/Report.h"
#include "tools/SafeWrite.h"
#include "tools/Wording.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why no new file can go into the folder at all, or "" when one can. Asked once, before any picture is
// read, so that a read-only Data folder (one installed for all users) is named once and plainly.
std::string WhyNotWritable(const std::string& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return std::strerror(ENOTDIR);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return std::strerror(errno);
    return {};
}

bool SameFolder(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// What to do with a picture that is concealed already: nothing when the collection lists it, a rename
// when it lies in the folder under another name, and a copy as it is from anywhere else.
std::string AlreadyConcealed(const std::string& folder, const std::string& file, const std::string& name)
{
    const std::string fileFolder = WithSeparator(ExtractFilePath(file));
    if (!SameFolder(fileFolder, folder))
        return "already concealed: copy it into the collection as it is, with: " +
               ShellCommandLine({{"cp", "-n", PathArgument(file), PathArgument(folder + name)}});
    if (IsFoundByCollection(ExtractFileName(file)))
        return "already concealed, and in the collection: nothing to add";
    return "already concealed, and in the Data folder under a name the program does not list; rename it with: " +
           ShellCommandLine({{"mv", "-n", PathArgument(file), PathArgument(folder + name)}});
}

// Adds one picture; false (with its message given) when it could not.
bool AddPicture(const std::string& folder, const std::string& file, const std::string& name)
{
    std::vector<std::uint8_t> bytes;
    const TFileCheck check = CheckPictureFile(file, bytes);
    switch (check.Verdict) {
        case TFileVerdict::Plain:
            break;
        case TFileVerdict::Shows:
            Complain(file, AlreadyConcealed(folder, file, name));
            return false;
        default:
            Complain(file, DescribeVerdict(check));
            return false;
    }

    const std::string target = folder + name;
    ToggleConcealment(std::span<std::uint8_t>(bytes));
    try {
        WriteNewFile(target, bytes);
    } catch (const ENameTaken&) {
        Complain(file, ShownName(target) + " already exists, and is never replaced");
        return false;
    } catch (const EInOutError& e) {
        Complain(e.what());
        return false;
    }
    Say(ShownName(file) + ": added as " + ShownName(target) + " (" + DescribePicture(check.Picture) + ")");
    return true;
}

}  // namespace

int AddPictures(const std::string& dataFolder, bool splash, const std::vector<std::string>& files)
{
    const std::string folder = WithSeparator(dataFolder);
    if (const std::string refusal = WhyNotWritable(folder); !refusal.empty()) {
        Complain(dataFolder.empty() ? "." : dataFolder, "cannot write here: " + refusal);
        return kExitSomeFailed;
    }
    int status = kExitSuccess;
    for (const std::string& file : files) {
        const std::string name = splash ? kSplashName : ChangeFileExt(ExtractFileName(file), kConcealedExtension);
        if (!AddPicture(folder, file, name))
            status = kExitSomeFailed;
    }
    return status;
}
