/*
 * Turns a picture check's findings into the tool's phrases and works out which extensions suit a
 * picture's format, so that commands name and place exported files the same way.
 */
#include "tools/Wording.h"

#include "store/Concealment.h"
#include "tools/ReaderWords.h"

#include <algorithm>
#include <cctype>

std::string DescribePicture(const TPictureSummary& picture)
{
    return picture.Format + ", " + std::to_string(picture.Width) + " x " + std::to_string(picture.Height);
}

std::string DescribeVerdict(const TFileCheck& check)
{
    switch (check.Verdict) {
        case TFileVerdict::Shows:
            return "a concealed " + check.Picture.Format + " picture";
        case TFileVerdict::Plain:
            return "a plain " + check.Picture.Format + " picture, not concealed";
        case TFileVerdict::Unreadable:
            return InToolWords(check.Reason);
        case TFileVerdict::TooShort:
            return "too short: " + std::to_string(check.Size) + " bytes, where a picture file has at least " +
                   std::to_string(kConcealedMinimumSize);
        case TFileVerdict::Damaged:
            return "concealed, but damaged: " + InToolWords(check.Reason);
        case TFileVerdict::DamagedPlain:
            return "damaged: " + InToolWords(check.Reason);
        case TFileVerdict::NotAPicture:
            break;
    }
    // Reached for NotAPicture and for any verdict value the switch has no case for.
    return "not a PNG, GIF or JPEG picture";
}

std::string ExtensionOf(const TPictureSummary& picture)
{
    // Any format other than GIF and JPEG gets .png.
    if (picture.Format == "GIF")
        return ".gif";
    if (picture.Format == "JPEG")
        return ".jpg";
    return ".png";
}

bool ExtensionFits(const TPictureSummary& picture, const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    // A dot followed by a slash belongs to a folder, so "my.pics/cat" has no extension and does
    // not fit.
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
        return false;
    std::string extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Compared in lower case: "Cat.JPEG" fits a JPEG, and "cat.Png" fits a PNG.
    return extension == ExtensionOf(picture) || (picture.Format == "JPEG" && extension == ".jpeg");
}

std::string WithSeparator(const std::string& folder)
{
    // An empty folder stands for the current one, written "./" so that a file name can follow
    // directly.
    if (folder.empty())
        return "./";
    return folder.back() == '/' ? folder : folder + "/";
}
