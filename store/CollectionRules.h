// The collection's rules in one place: what its files are called, which files are taken into it,
// which readers a file is offered to and in what order, and how short a file may be. The program,
// the companion tool and the tests all ask here.
#pragma once

#include "platform/formats/PictureFormats.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The picture shown first, whatever the directory's order.
inline constexpr const char* kSplashName = "Splashscreen.rzz";
// Every file of the collection carries this extension (with its dot).
inline constexpr const char* kConcealedExtension = ".rzz";
// The search pattern of the collection's own files.
inline constexpr const char* kConcealedPattern = "*.rzz";
// New picture files are taken in by these searches, in this order (the search ignores letter case).
inline constexpr std::array<const char*, 2> kIntakePatterns = {"*.gif", "*.PNG"};

// A file needs this many bytes to be concealed or revealed; a shorter one cannot be shown.
inline constexpr std::size_t kConcealedMinimumSize = 11;

// The readers a revealed file is offered to, in this order: the named rows of the format table
// (PictureFormats.h) in the table's own order, PNG, then GIF, then JPEG.
struct TCollectionReaders {
    std::vector<const TPictureFormat*> Formats;
    std::vector<std::string_view> Names;  // each one's first extension: what the decoders know it by
};
TCollectionReaders CollectionReaders();

// The names one search of folder finds, every kind of entry included, in the directory's order.
// The search is run to its end and closed before the caller acts on any name, so each name is met
// exactly once whatever the file system does with entries renamed while a directory is being read.
std::vector<std::string> FindNames(const std::string& folder, const std::string& pattern);
// Whether one of the collection's searches finds name: its own files' or the intake's.
bool IsFoundByCollection(const std::string& name);
