/*
 * Builds the list in two passes. Intake files are renamed to the concealed extension first, so the
 * following search of concealed names already includes them, with the splash name placed first.
 */
#include "store/ImageList.h"

#include "platform/files/FileSystem.h"
#include "store/CollectionRules.h"

#include <vector>

namespace {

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
    for (const char* pattern : kIntakePatterns)
        TakeIn(dataFolder, pattern);
    for (const std::string& name : FindNames(dataFolder, kConcealedPattern)) {
        if (name == kSplashName)
            Insert(0, dataFolder + name);
        else
            Add(dataFolder + name);
    }
}

std::string DataFolder() { return ExtractFilePath(ExecutablePath()) + "Data/"; }
