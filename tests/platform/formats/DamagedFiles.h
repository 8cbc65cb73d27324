// Damaged files of each picture reader, each made from a good file of its format by the format's own
// test file (which knows where its records lie). DamagedFilesTest.cpp offers them all to their readers
// alike.
#pragma once

#include "ReaderTestSupport.h"

#include <functional>
#include <vector>

struct TDamagedFile {
    const char* name;  // the symptom
    std::function<TBytes()> make;
};

// One reader's damaged files, and the small good picture the reader holds before each is offered.
struct TDamagedFormat {
    const char* extension;    // the picture format registry's name for the reader
    const char* errorPrefix;  // what each of the reader's errors starts with
    std::function<TBytes()> previous;
    std::vector<TDamagedFile> files;
};

TDamagedFormat DamagedPngs();
TDamagedFormat DamagedGifs();
TDamagedFormat DamagedJpegs();
