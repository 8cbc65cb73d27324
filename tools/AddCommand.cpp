#include "tools/Commands.h"

#include "platform/base/Exceptions.h"
#include "platform/convert/Conversion.h"
#include "platform/convert/ConvertibleFormats.h"
#include "platform/files/FileSystem.h"
#include "store/CollectionRules.h"
#include "store/Concealment.h"
#include "store/PictureCheck.h"
#include "tools/Escaping.h"
#include "tools/OtherFormats.h"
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

// Names with a number after the stem ("owl (2).rzz") are tried until one is free.
constexpr int kMostNumberedNames = 999;

// "Dinosaurs - page 03": the page's number as wide as the book's last, and at least two digits.
std::string PageName(const std::string& stem, int page, int pageCount)
{
    std::string number = std::to_string(page);
    const std::size_t width = std::max<std::size_t>(2, std::to_string(pageCount).size());
    if (number.size() < width)
        number.insert(0, width - number.size(), '0');
    return stem + " - page " + number;
}

// Writes a converted picture as stem.rzz, or stem (2).rzz and on when that is taken; the path
// written, or "" with the reason when nothing could be.
std::string WriteNumbered(const std::string& folder, const std::string& stem, bool splash,
                          std::span<const std::uint8_t> bytes, std::string& reason)
{
    for (int number = 1; number <= kMostNumberedNames; ++number) {
        std::string path =
            splash ? folder + kSplashName
                   : folder + stem + (number == 1 ? "" : " (" + std::to_string(number) + ")") + kConcealedExtension;
        try {
            WriteNewFile(path, bytes);
            return path;
        } catch (const ENameTaken&) {
            if (splash) {
                reason = ShownName(path) + " already exists, and is never replaced";
                return {};
            }
        } catch (const EInOutError& e) {
            reason = e.what();
            return {};
        }
    }
    reason = "every name from " + ShownName(folder + stem + kConcealedExtension) + " on is taken";
    return {};
}

// What a converted picture is, as its added line says it.
std::string DescribeConverted(TConvertibleFormat format, const TPictureSummary& picture, bool firstFrameOnly)
{
    std::string what = FormatName(format) + " converted to " + DescribePicture(picture);
    if (firstFrameOnly)
        what += ", the first frame of its animation";
    return what;
}

// Converts one PDF book, WebP, HEIF or AVIF picture and adds what it holds; false (with its message
// given) when it could not, and then nothing of it is left in the folder.
bool AddConverted(const std::string& folder, const std::string& file, TConvertibleFormat format, bool splash,
                  const TPageSelection& pages)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = ReadWholeFile(file);
    } catch (const EInOutError& e) {
        Complain(e.what());
        return false;
    }
    const std::string stem = ChangeFileExt(ExtractFileName(file), "");
    std::vector<std::string> written;
    std::vector<std::string> lines;
    std::string failure;
    const std::string reason = ConvertInConverter(format, bytes, pages, [&](TConvertedPicture&& picture) {
        if (splash && !written.empty()) {
            failure = "--splash takes one picture: pick one page with --pages";
            return false;
        }
        const TFileCheck check = CheckPictureBytes(picture.Png);
        if (check.Verdict != TFileVerdict::Plain || check.Picture.Format != "PNG") {
            failure = "damaged: its converted picture does not read back: " + DescribeVerdict(check);
            return false;
        }
        const bool book = format == TConvertibleFormat::Pdf;
        ToggleConcealment(std::span<std::uint8_t>(picture.Png));
        const std::string path = WriteNumbered(folder, book ? PageName(stem, picture.Page, picture.PageCount) : stem,
                                               splash, picture.Png, failure);
        if (path.empty())
            return false;
        written.push_back(path);
        const std::string what = DescribeConverted(format, check.Picture, picture.FirstFrameOnly);
        lines.push_back(ShownName(file) + ": " + (book ? "page " + std::to_string(picture.Page) + " " : "") +
                        "added as " + ShownName(path) + " (" + what + ")");
        return true;
    });
    if (failure.empty() && reason.empty() && written.empty())
        failure = "it holds no picture";
    if (!failure.empty() || !reason.empty()) {
        // Only files this add made, each under a name that was free: nothing of anyone else's goes.
        for (const std::string& path : written)
            ::unlink(path.c_str());
        Complain(file, failure.empty() ? reason : failure);
        return false;
    }
    for (const std::string& line : lines)
        Say(line);
    return true;
}

}  // namespace

int AddPictures(const std::string& dataFolder, bool splash, const TPageSelection& pages,
                const std::vector<std::string>& files)
{
    const std::string folder = WithSeparator(dataFolder);
    if (const std::string refusal = WhyNotWritable(folder); !refusal.empty()) {
        Complain(dataFolder.empty() ? "." : dataFolder, "cannot write here: " + refusal);
        return kExitSomeFailed;
    }
    int status = kExitSuccess;
    for (const std::string& file : files) {
        if (const auto format = RecogniseConvertible(FirstBytesOf(file))) {
            if (!AddConverted(folder, file, *format, splash, pages))
                status = kExitSomeFailed;
            continue;
        }
        const std::string name = splash ? kSplashName : ChangeFileExt(ExtractFileName(file), kConcealedExtension);
        if (!AddPicture(folder, file, name))
            status = kExitSomeFailed;
    }
    return status;
}
