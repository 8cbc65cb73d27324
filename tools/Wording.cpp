#include "tools/Wording.h"

#include "store/Concealment.h"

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
            return check.Reason;
        case TFileVerdict::TooShort:
            return "too short: " + std::to_string(check.Size) + " bytes, where a picture file has at least " +
                   std::to_string(kConcealedMinimumSize);
        case TFileVerdict::Damaged:
            return "concealed, but damaged: " + check.Reason;
        case TFileVerdict::DamagedPlain:
            return "damaged: " + check.Reason;
        case TFileVerdict::NotAPicture:
            break;
    }
    return "not a PNG, GIF or JPEG picture";
}

std::string ExtensionOf(const TPictureSummary& picture)
{
    if (picture.Format == "GIF")
        return ".gif";
    if (picture.Format == "JPEG")
        return ".jpg";
    return ".png";
}

std::string WithSeparator(const std::string& folder)
{
    if (folder.empty())
        return "./";
    return folder.back() == '/' ? folder : folder + "/";
}
