#include "tools/Commands.h"

#include "platform/files/FileSystem.h"
#include "store/CollectionPlan.h"
#include "store/CollectionRules.h"
#include "store/PictureCheck.h"
#include "tools/Escaping.h"
#include "tools/OtherFormats.h"
#include "tools/Report.h"
#include "tools/SafeWrite.h"
#include "tools/ToolOnPath.h"
#include "tools/Wording.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <iterator>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// What the check found: pictures that will show, and files that will not.
struct TTally {
    int shown = 0;
    int failed = 0;
};

// Who can change the folder. On a read-only file system (a read-only mount, a squashfs) nobody can:
// the program takes nothing in there and no command of the tool's can mend anything. A folder that
// ordinary users cannot write, such as an installed collection, is owned by root and writable by no
// one else (a group write for root's own group grants ordinary users nothing): the program renames a
// .gif or .png to .rzz only when the user running it may write the folder, so there it takes such
// files in only for root, and every other user's run leaves them out.
struct TFolderAccess {
    bool readOnlyFileSystem = false;
    bool onlyOwnerWrites = false;
    std::string owner;  // the owner's user name, for the messages
    bool checkedByOwner = false;
    // "as root, " before a command that only the owner can run, when someone else checks
    std::string AsOwner() const { return checkedByOwner ? "" : "as " + owner + ", "; }
};

TFolderAccess AccessOf(const std::string& folder)
{
    TFolderAccess access;
    struct statvfs fileSystem {};
    access.readOnlyFileSystem = ::statvfs(folder.c_str(), &fileSystem) == 0 && (fileSystem.f_flag & ST_RDONLY) != 0;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return access;
    const bool othersWrite = (info.st_mode & S_IWOTH) != 0 || ((info.st_mode & S_IWGRP) != 0 && info.st_gid != 0);
    access.onlyOwnerWrites = info.st_uid == 0 && !othersWrite;
    const passwd* owner = ::getpwuid(info.st_uid);
    access.owner = owner != nullptr ? owner->pw_name : std::to_string(info.st_uid);
    access.checkedByOwner = ::geteuid() == info.st_uid;
    return access;
}

// What can still make a picture in a read-only folder show: nothing done in the folder itself.
constexpr const char* kReadOnlyAdvice =
    "nothing in this folder can be changed, so it shows only from a copy of the collection on a file system "
    "that can be written";

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string ConcealCommand(const std::string& path)
{
    return ShellCommandLine({{ToolCommandName(), "conceal", PathArgument(path)}});
}

// Adds the picture under its .rzz name and removes the original, which would otherwise stay behind
// as a file the program can never take in.
std::string AddInsteadCommand(const std::string& folder, const std::string& path)
{
    return ShellCommandLine(
        {{ToolCommandName(), "add", "--data", PathArgument(folder), PathArgument(path)}, {"rm", PathArgument(path)}});
}

std::string RenameCommand(const std::string& from, const std::string& to)
{
    return ShellCommandLine({{"mv", "-n", PathArgument(from), PathArgument(to)}});
}

// Why a file that the program will list does not show, worded with the command that mends it.
std::string WhyNotShown(const TFileCheck& check, const std::string& path, const TFolderAccess& access)
{
    switch (check.Verdict) {
        case TFileVerdict::Plain:
            if (access.readOnlyFileSystem)
                return DescribeVerdict(check) + "; " + kReadOnlyAdvice;
            return DescribeVerdict(check) + "; " + (access.onlyOwnerWrites ? access.AsOwner() : "") +
                   "conceal it with: " + ConcealCommand(path);
        case TFileVerdict::TooShort:
            return DescribeVerdict(check) + "; the program reports \"Read beyond end of file\"";
        default:
            return DescribeVerdict(check);
    }
}

// A .gif or .png the program cannot rename here. In a folder only root can write, a concealed one is
// taken in when root runs the program, but a plain one would then be a plain .rzz, which shows for
// nobody: that one is to be added instead. On a read-only file system nothing helps in place.
void ReportStuckIntake(const TIntake& intake, const std::string& folder, const std::string& shownFolder,
                       const TFolderAccess& access)
{
    const std::string path = folder + intake.From;
    const std::string target = folder + intake.To;
    const TFileCheck check = CheckPictureFile(path);
    if (access.readOnlyFileSystem) {
        Complain(path, "will not show: the folder is on a read-only file system, where the program cannot rename " +
                           std::string("it to ") + ShownName(intake.To) + "; " + kReadOnlyAdvice);
        return;
    }
    const std::string cannot = "will not show: only " + access.owner + " can rename files in this folder";
    if (check.Verdict == TFileVerdict::Plain && !Exists(target))
        Complain(path, cannot + ", and it is " + DescribeVerdict(check) + "; " + access.AsOwner() +
                           "add it with: " + AddInsteadCommand(shownFolder, path));
    else if (check.Verdict == TFileVerdict::Shows && !Exists(target))
        Complain(path, cannot + ", so the program takes in a .png or .gif file here only when " + access.owner +
                           " runs it; " + access.AsOwner() + "rename it with: " + RenameCommand(path, target));
    else if (Exists(target))
        Complain(path, cannot + ", and " + ShownName(intake.To) + " already exists");
    else
        Complain(path, cannot + "; besides, it is " + DescribeVerdict(check));
}

void ReportIntakes(const TCollectionPlan& plan, const std::string& folder, const std::string& shownFolder,
                   const TFolderAccess& access, TTally& tally)
{
    bool heading = false;
    for (const TIntake& intake : plan.Intakes) {
        if (intake.Outcome != TIntakeOutcome::NameTaken && (access.onlyOwnerWrites || access.readOnlyFileSystem)) {
            ++tally.failed;
            ReportStuckIntake(intake, folder, shownFolder, access);
            continue;
        }
        if (intake.Outcome == TIntakeOutcome::TakenIn) {
            if (!heading)
                Say("At its next start the program will rename:");
            heading = true;
            Say("  " + ShownName(intake.From) + " -> " + ShownName(intake.To));
            continue;
        }
        ++tally.failed;
        if (intake.Outcome == TIntakeOutcome::NameTaken)
            Complain(folder + intake.From, "will not show: the program cannot take it in, because " +
                                               ShownName(intake.To) + " already exists");
        else
            Complain(
                folder + intake.From,
                "will not show: the program cannot take it in, because it cannot rename files here: " + intake.Reason);
    }
}

// Whether users other than the file's owner may read it: in a folder of root's, the program runs as
// them.
bool OthersMayRead(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 || (info.st_mode & S_IROTH) != 0;
}

void ReportEntries(const TCollectionPlan& plan, const std::string& folder, const TFolderAccess& access, TTally& tally)
{
    // Files waiting for an intake that cannot happen were reported with the intakes.
    const bool stuck = access.onlyOwnerWrites || access.readOnlyFileSystem;
    std::vector<TPlannedEntry> entries;
    std::copy_if(plan.Entries.begin(), plan.Entries.end(), std::back_inserter(entries),
                 [&](const TPlannedEntry& entry) { return entry.TakenInFrom.empty() || !stuck; });
    std::size_t nameWidth = 0;
    for (const TPlannedEntry& entry : entries)
        nameWidth = std::max(nameWidth, DisplayWidth(ShownName(entry.Name)));
    const std::size_t numberWidth = std::to_string(entries.size()).size();
    for (const TPlannedEntry& entry : entries) {
        // A file still waiting for its intake is checked where it is now, and named so.
        const std::string path = folder + (entry.TakenInFrom.empty() ? entry.Name : entry.TakenInFrom);
        const TFileCheck check = CheckPictureFile(path);
        if (check.Verdict != TFileVerdict::Shows) {
            ++tally.failed;
            Complain(path, "will not show: " + WhyNotShown(check, path, access));
            continue;
        }
        if (access.onlyOwnerWrites && !OthersMayRead(path)) {
            ++tally.failed;
            const std::string what = "will not show: only " + access.owner +
                                     " may read it, so the program shows it only when " + access.owner + " runs it";
            if (access.readOnlyFileSystem)
                Complain(path, what + "; " + kReadOnlyAdvice);
            else
                Complain(path, what + "; " + access.AsOwner() + "make it readable with: " +
                                   ShellCommandLine({{"chmod", "a+r", PathArgument(path)}}));
            continue;
        }
        if (tally.shown == 0)
            Say("The program will show, in this order:");
        ++tally.shown;
        const std::string number = std::to_string(tally.shown);
        const std::string name = ShownName(entry.Name);
        std::string line(numberWidth - number.size(), ' ');
        line += number;
        line += ". ";
        line += name;
        line += std::string(nameWidth + 2 - DisplayWidth(name), ' ');
        line += DescribePicture(check.Picture);
        if (!entry.TakenInFrom.empty())
            line += "  (now " + ShownName(entry.TakenInFrom) + ")";
        Say("  " + line);
    }
}

// "a WebP", "an AVIF": the names are said letter by letter or as a word, and only AVIF starts with a vowel.
std::string WithArticle(const std::string& name) { return (name.rfind('A', 0) == 0 ? "an " : "a ") + name; }

// A picture in a format the program has no reader for: converted to PNG in the current folder, added
// from there, and the original taken out of the folder, as a .jpg is added.
void ReportOtherFormat(const TOtherFormat& format, const std::string& path, const std::string& name,
                       const std::string& shownFolder, const TFolderAccess& access)
{
    const std::string who = access.onlyOwnerWrites ? access.AsOwner() : "";
    if (format.ConvertCommand == nullptr) {
        // add converts it itself: from here into the collection, and the original out of the folder.
        const bool book = format.Name == "PDF";
        const std::string what =
            "will not show: " + (book ? std::string("a PDF book") : WithArticle(format.Name) + " picture") +
            ", which the program cannot read as it is";
        if (access.readOnlyFileSystem)
            Complain(path, what + "; " + kReadOnlyAdvice);
        else
            Complain(path, what + "; " + who + (book ? "add its pages with: " : "add it with: ") +
                               ShellCommandLine(
                                   {{ToolCommandName(), "add", "--data", PathArgument(shownFolder), PathArgument(path)},
                                    {"rm", PathArgument(path)}}));
        return;
    }
    std::string what = "will not show: a " + format.Name + " picture, which the program cannot read; convert it to " +
                       "PNG or JPEG first (the Debian package " + format.Package + " has the command)";
    if (access.readOnlyFileSystem) {
        Complain(path, what + "; " + kReadOnlyAdvice);
        return;
    }
    const std::string converted = ChangeFileExt(name, ".png");
    std::vector<std::string> convert = format.ConvertCommand(PathArgument(path), PathArgument(converted));
    Complain(path, what + ", and " + who + "add it with: " +
                       ShellCommandLine(
                           {convert,
                            {ToolCommandName(), "add", "--data", PathArgument(shownFolder), PathArgument(converted)},
                            {"rm", PathArgument(path)}}));
}

// Entries the program never looks at: pictures among them are reported as files that will not show,
// anything else is named as passed over.
void ReportOthers(const std::string& folder, const std::string& shownFolder, const TFolderAccess& access, TTally& tally)
{
    TDirectorySearch search(folder, "*", faAnyFile);
    TSearchRec entry;
    while (search.Next(entry)) {
        const std::string path = folder + entry.Name;
        if (IsTemporaryName(entry.Name)) {
            ++tally.failed;
            Complain(path, "will not show: left over from an add or conceal that did not finish; it can be removed");
            continue;
        }
        if (IsFoundByCollection(entry.Name))
            continue;
        if ((entry.Attr & faDirectory) != 0) {
            Say(ShownName(path) + "/: a folder, not a picture: the program passes it over");
            continue;
        }
        const TFileCheck check = CheckPictureFile(path);
        const std::string who = access.onlyOwnerWrites ? access.AsOwner() : "";
        if (check.Verdict == TFileVerdict::Plain) {
            ++tally.failed;
            if (access.readOnlyFileSystem)
                Complain(path, std::string("will not show: the program takes in only .gif and .png files; ") +
                                   kReadOnlyAdvice);
            else
                Complain(path, "will not show: the program takes in only .gif and .png files; " + who +
                                   "add it with: " + AddInsteadCommand(shownFolder, path));
        } else if (check.Verdict == TFileVerdict::Shows) {
            ++tally.failed;
            Complain(path,
                     "will not show: a concealed picture, but the program lists only names ending in .rzz; "
                     "rename it to " +
                         ShownName(ChangeFileExt(entry.Name, kConcealedExtension)));
        } else if (check.Verdict == TFileVerdict::DamagedPlain) {
            ++tally.failed;
            Complain(path, "will not show: " + DescribeVerdict(check));
        } else if (const auto format = RecogniseOtherFormat(FirstBytesOf(path))) {
            ++tally.failed;
            ReportOtherFormat(*format, path, entry.Name, shownFolder, access);
        } else {
            Say(ShownName(path) + ": not a picture: the program passes it over");
        }
    }
}

std::string Plural(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

int CheckCollection(const std::string& dataFolder)
{
    const std::string folder = WithSeparator(dataFolder);
    // The program shows nothing from a folder it cannot read, and says nothing; the check says why.
    if (DIR* directory = ::opendir(folder.c_str())) {
        ::closedir(directory);
    } else {
        Complain(dataFolder.empty() ? "." : dataFolder, std::string("cannot read the folder: ") + std::strerror(errno));
        return kExitSomeFailed;
    }

    const TCollectionPlan plan = PlanCollection(folder);
    const TFolderAccess access = AccessOf(folder);
    const std::string shownFolder = dataFolder.empty() ? "." : dataFolder;
    TTally tally;
    ReportIntakes(plan, folder, shownFolder, access, tally);
    ReportEntries(plan, folder, access, tally);
    ReportOthers(folder, shownFolder, access, tally);

    if (tally.shown == 0 && tally.failed == 0)
        Say("No pictures: the program will show none.");
    else if (tally.failed == 0)
        Say(Plural(tally.shown, "picture", "pictures") + " will show.");
    else
        Say(Plural(tally.shown, "picture", "pictures") + " will show; " + Plural(tally.failed, "file", "files") +
            " will not.");
    return tally.failed == 0 ? kExitSuccess : kExitSomeFailed;
}
