/*
 * Simulates the collection's intake without touching the disk. It lists the folder, asks once
 * whether renames are allowed, and then takes each intake pattern in turn. Each file's outcome is
 * judged against a set of names that mirrors the folder after every rename planned before it.
 * Entries gathers the existing concealed names, then those taken in, and finally moves the splash
 * entry to the front.
 */
#include "store/CollectionPlan.h"

#include "platform/files/FileSystem.h"
#include "store/CollectionRules.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <unistd.h>

namespace {

// Renaming inside a folder needs write and search permission on it; empty when both are granted.
std::string RenameRefusal(const std::string& folder)
{
    // An empty folder name means the current directory. AT_EACCESS checks with the effective ids,
    // as a rename would run.
    if (::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
        return {};
    // The reason is errno from faccessat in words, such as "Read-only file system".
    return std::strerror(errno);
}

}  // namespace

TCollectionPlan PlanCollection(const std::string& dataFolder)
{
    TCollectionPlan plan;
    const std::vector<std::string> all = FindNames(dataFolder, "*");
    // An empty or missing folder gives a plan with neither intakes nor entries.
    if (all.empty())
        return plan;
    // With "a.gif" and "a.png" both mapping to "a.rzz", the first pattern's file takes the name,
    // and the second then finds it in the set and is NameTaken.
    std::set<std::string> names(all.begin(), all.end());  // the folder as it would be after each rename
    const std::string refusal = RenameRefusal(dataFolder);

    std::vector<TPlannedEntry> takenIn;
    for (const char* pattern : kIntakePatterns) {
        for (const std::string& from : FindNames(dataFolder, pattern)) {
            TIntake intake{from, ChangeFileExt(from, kConcealedExtension), TIntakeOutcome::TakenIn, {}};
            // A single refusal covers the whole folder: every intake is CannotRename, and none is
            // listed.
            if (!refusal.empty()) {
                intake.Outcome = TIntakeOutcome::CannotRename;
                intake.Reason = refusal;
            } else if (names.count(intake.To) != 0) {
                intake.Outcome = TIntakeOutcome::NameTaken;  // renames never replace a file
            } else {
                names.erase(from);
                names.insert(intake.To);
                takenIn.push_back({intake.To, from});
            }
            plan.Intakes.push_back(intake);
        }
    }

    for (const std::string& name : FindNames(dataFolder, kConcealedPattern))
        plan.Entries.push_back({name, {}});
    plan.Entries.insert(plan.Entries.end(), takenIn.begin(), takenIn.end());

    const auto splash = std::find_if(plan.Entries.begin(), plan.Entries.end(),
                                     [](const TPlannedEntry& entry) { return entry.Name == kSplashName; });
    // The rotate moves only the splash to the front and keeps the others' order; without a splash,
    // the order stays as it is.
    if (splash != plan.Entries.end())
        std::rotate(plan.Entries.begin(), splash, splash + 1);
    return plan;
}
