#include "tools/Commands.h"

#include "platform/FileSystem.h"
#include "store/CollectionPlan.h"
#include "store/PictureCheck.h"
#include "tools/Report.h"
#include "tools/SafeWrite.h"
#include "tools/Wording.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <set>

namespace {

// What the check found: pictures that will show, and files that will not.
struct TTally {
    int shown = 0;
    int failed = 0;
};

std::string ConcealCommand(const std::string& path)
{
    return std::string(kToolName) + " conceal " + ShellQuoted(path);
}

std::string AddCommand(const std::string& folder, const std::string& path)
{
    return std::string(kToolName) + " add --data " + ShellQuoted(folder) + " " + ShellQuoted(path);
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

void ReportIntakes(const TCollectionPlan& plan, const std::string& folder, TTally& tally)
{
    bool heading = false;
    for (const TIntake& intake : plan.Intakes) {
        if (intake.Outcome == TIntakeOutcome::TakenIn) {
            if (!heading)
                Say("At its next start the program will rename:");
            heading = true;
            Say("  " + intake.From + " -> " + intake.To);
            continue;
        }
        ++tally.failed;
        if (intake.Outcome == TIntakeOutcome::NameTaken)
            Complain(folder + intake.From,
                     "will not show: the program cannot take it in, because " + intake.To + " already exists");
        else
            Complain(folder + intake.From,
                     "will not show: the program cannot take it in, because it cannot rename files here: " +
                         intake.Reason);
    }
}

void ReportEntries(const TCollectionPlan& plan, const std::string& folder, TTally& tally)
{
    std::size_t width = 0;
    for (const TPlannedEntry& entry : plan.Entries)
        width = std::max(width, entry.Name.size());
    for (const TPlannedEntry& entry : plan.Entries) {
        // A file still waiting for its intake is checked where it is now, and named so.
        const std::string path = folder + (entry.TakenInFrom.empty() ? entry.Name : entry.TakenInFrom);
        const TFileCheck check = CheckPictureFile(path);
        if (check.Verdict != TFileVerdict::Shows) {
            ++tally.failed;
            Complain(path, "will not show: " + WhyNotShown(check, path));
            continue;
        }
        if (tally.shown == 0)
            Say("The program will show, in this order:");
        ++tally.shown;
        std::string line = std::to_string(tally.shown) + ". " + entry.Name;
        line += std::string(width + 2 - entry.Name.size(), ' ') + DescribePicture(check.Picture);
        if (!entry.TakenInFrom.empty())
            line += "  (now " + entry.TakenInFrom + ")";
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
        if (MatchesMask(entry.Name, "*.rzz") || MatchesMask(entry.Name, "*.gif") || MatchesMask(entry.Name, "*.PNG") ||
            (entry.Attr & faDirectory) != 0)
            continue;
        const TFileCheck check = CheckPictureFile(path);
        if (check.Verdict == TFileVerdict::Plain) {
            ++tally.failed;
            Complain(path, "will not show: the program takes in only .gif and .png files; add it with: " +
                               AddCommand(shownFolder, path));
        } else if (check.Verdict == TFileVerdict::Shows) {
            ++tally.failed;
            Complain(path, "will not show: a concealed picture, but the program lists only names ending in .rzz; "
                           "rename it to " + ChangeFileExt(entry.Name, ".rzz"));
        }
    }
}

std::string Plural(int n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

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
    TTally tally;
    ReportIntakes(plan, folder, tally);
    ReportEntries(plan, folder, tally);
    ReportOthers(folder, dataFolder.empty() ? "." : dataFolder, tally);

    if (tally.shown == 0 && tally.failed == 0)
        Say("No pictures: the program will show none.");
    else if (tally.failed == 0)
        Say(Plural(tally.shown, "picture", "pictures") + " will show.");
    else
        Say(Plural(tally.shown, "picture", "pictures") + " will show; " + Plural(tally.failed, "file", "files") +
            " will not.");
    return tally.failed == 0 ? kExitSuccess : kExitSomeFailed;
}
