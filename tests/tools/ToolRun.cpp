#include "ToolRun.h"

#include "PictureFixtures.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <grp.h>
#include <sstream>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

std::vector<std::string> Lines(const QByteArray& bytes)
{
    std::vector<std::string> lines;
    std::istringstream in(bytes.toStdString());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

Bytes Truncated(Bytes bytes)
{
    bytes.resize(bytes.size() / 2);
    return bytes;
}

}  // namespace

ToolResult RunTool(const std::string& workingFolder, const std::vector<std::string>& arguments, RunAs user,
                   const std::string& program)
{
    QProcess tool;
    tool.setWorkingDirectory(QString::fromStdString(workingFolder));
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    if (user == RunAs::Nobody && ::geteuid() == 0)
        tool.setChildProcessModifier([] {
            // In the child, before exec: give up root for good.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(127);
        });
    tool.start(QString::fromStdString(program), list);
    ToolResult result;
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "frimble-pictures did not finish normally";
        return result;
    }
    result.exitCode = tool.exitCode();
    result.out = Lines(tool.readAllStandardOutput());
    result.err = Lines(tool.readAllStandardError());
    return result;
}

bool NobodyCanRunTheTool()
{
    if (::geteuid() != 0)
        return true;  // we are unprivileged already
    QProcess tool;
    tool.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(127);
    });
    tool.start(FRIMBLE_PICTURES, {"--version"});
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

void OpenToEveryone(const std::string& folder)
{
    namespace fs = std::filesystem;
    fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        fs::permissions(entry.path(),
                        entry.is_directory() ? fs::perms::others_read | fs::perms::others_exec
                                             : fs::perms::others_read,
                        fs::perm_options::add);
}

namespace {

Bytes MakeBytes(Kind kind)
{
    switch (kind) {
    case Kind::Png:
        return MakePicture(40, 30, "png");
    case Kind::Gif:
        return MakePicture(24, 18, "gif");
    case Kind::Jpg:
        return MakePicture(32, 20, "jpg");
    case Kind::ConcealedPng:
        return Concealed(BytesOf(Kind::Png));
    case Kind::ConcealedGif:
        return Concealed(BytesOf(Kind::Gif));
    case Kind::ConcealedJpg:
        return Concealed(BytesOf(Kind::Jpg));
    case Kind::DamagedPng:
        return Truncated(MakePicture(200, 150, "png"));
    case Kind::DamagedConcealedPng:
        return Concealed(BytesOf(Kind::DamagedPng));
    case Kind::Tiny:
        return Bytes(10, 0x89);
    case Kind::Text: {
        const std::string text = "a note about the pictures, not a picture itself\n";
        return Bytes(text.begin(), text.end());
    }
    case Kind::Empty:
    case Kind::Folder:
    case Kind::Missing:
        break;
    }
    return {};
}

}  // namespace

const Bytes& BytesOf(Kind kind)
{
    // Made when first asked for: a suite that needs no GIF starts no ImageMagick.
    static std::map<Kind, Bytes> made;
    auto found = made.find(kind);
    if (found == made.end())
        found = made.emplace(kind, MakeBytes(kind)).first;
    return found->second;
}

void Make(const std::string& folder, const Entry& entry)
{
    if (entry.kind == Kind::Missing)
        return;
    if (entry.kind == Kind::Folder)
        std::filesystem::create_directories(folder + entry.name);
    else
        WriteFile(folder + entry.name, BytesOf(entry.kind));
}

void MakeAll(const std::string& folder, const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries)
        Make(folder, entry);
}

std::map<std::string, Bytes> Snapshot(const std::string& folder)
{
    std::map<std::string, Bytes> snapshot;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory()) {
            const std::string marker = "<folder>";
            snapshot[name] = Bytes(marker.begin(), marker.end());
        } else {
            snapshot[name] = ReadFile(entry.path().string());
        }
    }
    return snapshot;
}

std::string Squeezed(const std::string& line)
{
    std::string squeezed;
    const std::size_t start = std::min(line.find_first_not_of(' '), line.size());
    for (char c : line.substr(start))
        if (!(c == ' ' && !squeezed.empty() && squeezed.back() == ' '))
            squeezed += c;
    return squeezed;
}

bool LineMatches(const std::string& line, const std::string& expected)
{
    const std::string actual = Squeezed(line);
    if (expected.size() >= 3 && expected.compare(expected.size() - 3, 3, "...") == 0)
        return actual.compare(0, expected.size() - 3, expected, 0, expected.size() - 3) == 0;
    return actual == expected;
}

void ExpectLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected, const char* stream)
{
    std::vector<bool> used(expected.size(), false);
    for (const std::string& line : actual) {
        bool found = false;
        for (std::size_t i = 0; i < expected.size() && !found; ++i)
            if (!used[i] && LineMatches(line, expected[i]))
                used[i] = found = true;
        EXPECT_TRUE(found) << "unexpected line on " << stream << ": " << line;
    }
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(used[i]) << "missing line on " << stream << ": " << expected[i];
}
