#include "tools/Commands.h"

#include "platform/files/FileSystem.h"
#include "store/CollectionPlan.h"
#include "store/CollectionRules.h"
#include "store/PictureCheck.h"
#include "tools/Escaping.h"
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
#include <unistd.h>
#include <vector>

namespace {

// What the check found: pictures that will show, and files that will not.
struct TTally {
    int shown = 0;
    int failed = 0;
};

// A folder that ordinary users cannot write, such as an installed collection: owned by root, and
// writable by no one else (a group write for root's own group grants ordinary users nothing). The
// program renames a .gif or .png to .rzz only when the user running it may write the folder, so there
// it takes such files in only for root, and every other user's run leaves them out.
struct TFolderAccess {
    bool onlyOwnerWrites = false;
    std::string owner;  // the owner's user name, for the messages
    bool checkedByOwner = false;
};

TFolderAccess AccessOf(const std::string& folder)
{
    TFolderAccess access;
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
std::string WhyNotShown(const TFileCheck& check, const std::string& path)
{
    switch (check.Verdict) {
        case TFileVerdict::Plain:
            return DescribeVerdict(check) + "; conceal it with: " + ConcealCommand(path);
        case TFileVerdict::TooShort:
            return DescribeVerdict(check) + "; the program reports \"Read beyond end of file\"";
        default:
            return DescribeVerdict(check);
    }
}

// A .gif or .png in a folder only root can write: the program takes it in for root alone. What mends
// it is to put it under its .rzz name as root: add a plain picture, rename a concealed one.
void ReportOwnerOnlyIntake(const TIntake& intake, const std::string& folder, const std::string& shownFolder,
                           const TFolderAccess& access)
{
    const std::string path = folder + intake.From;
    const std::string target = folder + intake.To;
    const TFileCheck check = CheckPictureFile(path);
    std::string why = "will not show: only " + access.owner + " can rename files in this folder, so the program " +
                      "takes in a .png or .gif file here only when " + access.owner + " runs it";
    const std::string who = access.checkedByOwner ? "" : "as " + access.owner + ", ";
    if (check.Verdict == TFileVerdict::Plain && !Exists(target))
        why += "; " + who + "add it with: " + AddInsteadCommand(shownFolder, path);
    else if (check.Verdict == TFileVerdict::Shows && !Exists(target))
        why += "; " + who + "rename it with: " + RenameCommand(path, target);
    else if (Exists(target))
        why += ", and " + ShownName(intake.To) + " already exists";
    else
        why += "; besides, it is " + DescribeVerdict(check);
    Complain(path, why);
}

void ReportIntakes(const TCollectionPlan& plan, const std::string& folder, const std::string& shownFolder,
                   const TFolderAccess& access, TTally& tally)
{
    bool heading = false;
    for (const TIntake& intake : plan.Intakes) {
        if (intake.Outcome != TIntakeOutcome::NameTaken && access.onlyOwnerWrites) {
            ++tally.failed;
            ReportOwnerOnlyIntake(intake, folder, shownFolder, access);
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
    // In a folder only root can write, files waiting for their intake were reported with the intakes.
    std::vector<TPlannedEntry> entries;
    std::copy_if(plan.Entries.begin(), plan.Entries.end(), std::back_inserter(entries),
                 [&](const TPlannedEntry& entry) { return entry.TakenInFrom.empty() || !access.onlyOwnerWrites; });
    std::size_t width = 0;
    for (const TPlannedEntry& entry : entries)
        width = std::max(width, ShownName(entry.Name).size());
    for (const TPlannedEntry& entry : entries) {
        // A file still waiting for its intake is checked where it is now, and named so.
        const std::string path = folder + (entry.TakenInFrom.empty() ? entry.Name : entry.TakenInFrom);
        const TFileCheck check = CheckPictureFile(path);
        if (check.Verdict != TFileVerdict::Shows) {
            ++tally.failed;
            Complain(path, "will not show: " + WhyNotShown(check, path));
            continue;
        }
        if (access.onlyOwnerWrites && !OthersMayRead(path)) {
            ++tally.failed;
            Complain(path, "will not show: only " + access.owner + " may read it, so the program shows it only when " +
                               access.owner + " runs it; make it readable with: " +
                               ShellCommandLine({{"chmod", "a+r", PathArgument(path)}}));
            continue;
        }
        if (tally.shown == 0)
            Say("The program will show, in this order:");
        ++tally.shown;
        const std::string name = ShownName(entry.Name);
        std::string line = std::to_string(tally.shown) + ". " + name;
        line += std::string(width + 2 - name.size(), ' ') + DescribePicture(check.Picture);
        if (!entry.TakenInFrom.empty())
            line += "  (now " + ShownName(entry.TakenInFrom) + ")";
        Say("  " + line);
    }
}

// Files the program never looks at: pictures among them are reported, anything else is left alone.
void ReportOthers(const std::string& folder, const std::string& shownFolder, TTally& tally)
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
        if (IsFoundByCollection(entry.Name) || (entry.Attr & faDirectory) != 0)
            continue;
        const TFileCheck check = CheckPictureFile(path);
        if (check.Verdict == TFileVerdict::Plain) {
            ++tally.failed;
            Complain(path, "will not show: the program takes in only .gif and .png files; add it with: " +
                               AddInsteadCommand(shownFolder, path));
        } else if (check.Verdict == TFileVerdict::Shows) {
            ++tally.failed;
            Complain(path,
                     "will not show: a concealed picture, but the program lists only names ending in .rzz; "
                     "rename it to " +
                         ShownName(ChangeFileExt(entry.Name, kConcealedExtension)));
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
    ReportOthers(folder, shownFolder, tally);

    if (tally.shown == 0 && tally.failed == 0)
        Say("No pictures: the program will show none.");
    else if (tally.failed == 0)
        Say(Plural(tally.shown, "picture", "pictures") + " will show.");
    else
        Say(Plural(tally.shown, "picture", "pictures") + " will show; " + Plural(tally.failed, "file", "files") +
            " will not.");
    return tally.failed == 0 ? kExitSuccess : kExitSomeFailed;
}
