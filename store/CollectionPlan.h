// What building the collection (TImageList) would do to a data folder, worked out without doing it:
// the renames of its intake, made or refused, and the names it would list, splash first. It runs the
// same directory searches with the same rules, but renames nothing and reads no file's content.
#pragma once

#include <string>
#include <vector>

enum class TIntakeOutcome {
    TakenIn,       // renamed to its ".rzz" name and listed
    NameTaken,     // the ".rzz" name is taken: the file keeps its name and stays out
    CannotRename,  // the folder refuses renames (read-only): the file keeps its name and stays out
};

struct TIntake {
    std::string From;  // names alone, as the directory search gives them
    std::string To;
    TIntakeOutcome Outcome = TIntakeOutcome::TakenIn;
    std::string Reason;  // for CannotRename: the file system's words
};

struct TPlannedEntry {
    std::string Name;         // the name it is listed under
    std::string TakenInFrom;  // its name until the intake renames it; empty for a ".rzz" entry already
};

struct TCollectionPlan {
    std::vector<TIntake> Intakes;        // ".gif" entries in directory order, then ".png" entries
    std::vector<TPlannedEntry> Entries;  // the collection's order: "Splashscreen.rzz" first, then the
                                         // ".rzz" entries in directory order, then those taken in (whose
                                         // place after a real rename is the file system's to choose)
};

// dataFolder ends with a separator. A missing folder plans an empty collection, as it builds one.
TCollectionPlan PlanCollection(const std::string& dataFolder);
