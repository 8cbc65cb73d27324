#include "store/ImageList.h"

#include "platform/FileSystem.h"

#include <vector>

namespace {

constexpr const char* kSplashName = "Splashscreen.rzz";
constexpr const char* kConcealedExtension = ".rzz";

// The names one search finds, every kind of entry included. The search is run to its end and
// closed before anything is renamed, so each name is met exactly once whatever the file system
// does with entries renamed while a directory is being read.
std::vector<std::string> FindNames(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> names;
    TDirectorySearch search(folder, pattern, faAnyFile);
    TSearchRec entry;
    while (search.Next(entry))
        names.push_back(entry.Name);
    return names;
}

// Takes new picture files into the collection's naming; a name already taken keeps the file out.
void TakeIn(const std::string& folder, const std::string& pattern)
{
    for (const std::string& name : FindNames(folder, pattern))
        RenameFileNoReplace(folder + name, ChangeFileExt(folder + name, kConcealedExtension));
}

}  // namespace

TImageList::TImageList() : TImageList(DataFolder()) {}

TImageList::TImageList(const std::string& dataFolder)
{
    TakeIn(dataFolder, "*.gif");
    TakeIn(dataFolder, "*.PNG");
    for (const std::string& name : FindNames(dataFolder, "*.rzz")) {
        if (name == kSplashName)
            Insert(0, dataFolder + name);
        else
            Add(dataFolder + name);
    }
}

std::string DataFolder() { return ExtractFilePath(ExecutablePath()) + "Data/"; }
