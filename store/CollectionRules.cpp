/*
 * Turns the collection's constants into answers: a directory search run to completion into names,
 * a name test against the concealed and intake patterns, and the reader list from the format
 * table's named rows.
 */
#include "store/CollectionRules.h"

#include "platform/files/FileSystem.h"

std::vector<std::string> FindNames(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> names;
    TDirectorySearch search(folder, pattern, faAnyFile);
    TSearchRec entry;
    while (search.Next(entry))
        names.push_back(entry.Name);
    return names;
}

bool IsFoundByCollection(const std::string& name)
{
    if (MatchesMask(name, kConcealedPattern))
        return true;
    for (const char* pattern : kIntakePatterns)
        if (MatchesMask(name, pattern))
            return true;
    return false;
}

TCollectionReaders CollectionReaders()
{
    TCollectionReaders readers;
    for (const TPictureFormat& format : PictureFormats()) {
        if (format.name.empty())
            continue;  // a reader installed alone takes its extensions' place, not a place of its own
        readers.Formats.push_back(&format);
        // Assumes each named row lists at least one extension, since front() is taken unchecked.
        readers.Names.push_back(format.extensions.front());
    }
    return readers;
}
