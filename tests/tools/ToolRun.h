// Running the built frimble-pictures as a user does, from a working folder of the test's, and the
// pictures and folder snapshots the tool's suites share. Paths in arguments are relative to the
// working folder, so that the tool's messages read the same in every run.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct ToolResult {
    int exitCode = -1;
    std::vector<std::string> out;  // standard output, line by line
    std::vector<std::string> err;  // standard error, line by line
};

enum class RunAs {
    Me,
    Nobody,  // an unprivileged user, so that file permissions hold even when the tests run as root
};

// The search path the tool is run with by default: the built tool's folder first, as for a user who
// has it installed, so that the commands it suggests name it by its name.
std::string PathWithTheTool();

// Runs program with arguments passed byte for byte (names need not be UTF-8) and PATH set to
// searchPath.
ToolResult RunTool(const std::string& workingFolder, const std::vector<std::string>& arguments, RunAs user = RunAs::Me,
                   const std::string& program = FRIMBLE_PICTURES, const std::string& searchPath = PathWithTheTool());

// Makes folder one of an ordinary user's, as a collection in a home folder is: when the tests run as
// root, a folder they make is root's, which the tool rightly takes for an installed collection.
void OwnedByAnOrdinaryUser(const std::string& folder);

// Whether the unprivileged user can start the built tool at all (a build under a private home folder
// cannot be reached); tests that need that user are skipped otherwise.
bool NobodyCanRunTheTool();

// Lets the unprivileged user reach and read everything under folder (a test folder is private).
void OpenToEveryone(const std::string& folder);

// The kinds of file the tests put into folders; pictures of one format all have one size.
enum class Kind {
    Png,  // plain pictures, 40 x 30, 24 x 18 and 32 x 20
    Gif,
    Jpg,
    ConcealedPng,  // the same, concealed as a collection's files are
    ConcealedGif,
    ConcealedJpg,
    DamagedPng,  // a plain PNG cut off in its pixel data
    DamagedConcealedPng,
    Tiny,  // 10 bytes: one too few to be concealed
    Empty,
    Text,  // bytes that start like no picture
    Folder,
    Missing,  // not made at all
};

struct Entry {
    std::string name;
    Kind kind;
};

// The bytes of a kind of file (the same bytes every time it is asked for).
const Bytes& BytesOf(Kind kind);
// Makes entry inside folder (which ends in a separator).
void Make(const std::string& folder, const Entry& entry);
void MakeAll(const std::string& folder, const std::vector<Entry>& entries);

// Every entry of a folder with its content ("<folder>" for a folder), to see what a command changed.
std::map<std::string, Bytes> Snapshot(const std::string& folder);

// Lines as the tests compare them: leading spaces dropped, runs of spaces (the tool's column
// alignment) made single.
std::string Squeezed(const std::string& line);
// Whether line matches expected exactly, or starts with it when expected ends in "...".
bool LineMatches(const std::string& line, const std::string& expected);
// Each actual line matched by exactly one expected line, in any order.
void ExpectLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected, const char* stream);
