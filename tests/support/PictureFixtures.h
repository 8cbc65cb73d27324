// Small fixtures for tests: a temporary folder that removes itself, pictures made on the spot in each
// format, and concealing them as the collection's files are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }  // with its trailing separator

private:
    std::string path_;
};

// A picture of width x height: white with a black frame and a black diagonal, so that a wrong size,
// a swapped axis or a blank rendering shows. format is "png", "jpg" (Qt's writers) or "gif" (ImageMagick).
std::vector<std::uint8_t> MakePicture(int width, int height, const std::string& format);

// The bytes with their concealment applied (or undone: it is its own inverse).
std::vector<std::uint8_t> Concealed(std::vector<std::uint8_t> bytes);

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFile(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder);
