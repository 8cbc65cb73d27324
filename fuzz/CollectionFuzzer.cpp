// Fuzzes building the collection from a folder whose file names come from the input: no file is lost
// or changed, every entry names an existing ".rzz" entry of the folder, and the splash comes first.
#include "platform/files/FileSystem.h"
#include "store/ImageList.h"
#include "TemporaryFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Splits the input at NUL bytes into names; '/' cannot stand in a name and becomes '_'.
std::vector<std::string> NamesFrom(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> names;
    std::string name;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            if (!name.empty() && name != "." && name != ".." && name.size() < 200 && names.size() < 32)
                names.push_back(name);
            name.clear();
        } else {
            name.push_back(data[i] == '/' ? '_' : static_cast<char>(data[i]));
        }
    }
    return names;
}

std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> contents;  // content -> name, every file's content is unique
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory()) {
            contents["folder:" + name] = name;
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        contents[std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())] = name;
    }
    return contents;
}

bool EndsWithRzz(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".rzz";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string folder = TemporaryFolder() + "/";
    int serial = 0;
    for (const std::string& name : NamesFrom(data, size)) {
        std::error_code taken;  // the input may name the same entry twice: the first one stands
        if (fs::exists(fs::symlink_status(folder + name, taken)))
            continue;
        if ((serial & 7) == 7) {
            fs::create_directory(folder + name, taken);
        } else {
            std::ofstream out(folder + name, std::ios::binary);
            out << "content " << serial;
        }
        ++serial;
    }
    const auto before = Snapshot(folder);

    const TImageList pictures(folder);

    const auto after = Snapshot(folder);
    if (before.size() != after.size())
        std::abort();  // a file was lost or made
    for (const auto& [content, name] : before)
        if (after.count(content) == 0)
            std::abort();  // a file's content changed
    for (int i = 0; i < pictures.Count(); ++i) {
        const std::string& path = pictures.Get(i);
        const std::string name = ExtractFileName(path);
        if (path.rfind(folder, 0) != 0 || !EndsWithRzz(name) || !fs::exists(fs::symlink_status(path)))
            std::abort();
        if (name == "Splashscreen.rzz" && i != 0)
            std::abort();
    }
    fs::remove_all(folder);
    return 0;
}
