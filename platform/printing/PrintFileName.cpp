/*
 * Builds the offered PDF path: the picture's name, or "print", plus ".pdf", inside documents when
 * that is writable, else inside home.
 */
#include "platform/printing/PrintFileName.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WritableFolder(const std::string& path)
{
    // A new file can be made in a folder only with both write and search permission; an empty path
    // fails at once.
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           access(path.c_str(), W_OK | X_OK) == 0;
}

std::string InFolder(std::string folder, const std::string& name)
{
    // Trailing slashes go but the root stays, so "/a//" gives "/a/x.pdf" and "/" gives "/x.pdf".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder == "/" ? folder + name : folder + "/" + name;
}

}  // namespace

std::string OfferedPdfFile(const std::string& pictureName, const std::string& documents, const std::string& home)
{
    const std::string name = (pictureName.empty() ? std::string("print") : pictureName) + ".pdf";
    return InFolder(WritableFolder(documents) ? documents : home, name);
}
