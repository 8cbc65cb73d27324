/*
 * Drives a private CUPS scheduler for tests in two ways: by running the harness program
 * FRIMBLE_CUPS_HARNESS with a verb and the scheduler's folder, and by running CUPS command-line
 * tools with CUPS_SERVER set to the folder's socket. The constructor creates the folder, starts
 * the scheduler with this process's pid and points this process at it. The destructor stops it and
 * deletes the folder. Queue and job operations are harness verbs. Results are read back from files
 * the harness leaves in the folder, or from lpstat.
 */
#include "PrivateCups.h"

#include <QProcess>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace {

// Waits up to 60 s for the program. A timeout, crash or nonzero exit throws runtime_error with the
// command line and its stderr; otherwise it returns stdout.
std::string RunOrThrow(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error((program + " " + arguments.join(' ') + " failed: ").toStdString() +
                                 process.readAllStandardError().toStdString());
    return process.readAllStandardOutput().toStdString();
}

// Empty lines are dropped, so a trailing newline or blank output adds no entry.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

}  // namespace

TPrivateCups::TPrivateCups()
{
    // mkdtemp rewrites the trailing XXXXXX in place, which is why it takes the string's writable
    // buffer and why pattern then holds the created path.
    std::string pattern = (std::filesystem::temp_directory_path() / "frimble-cups-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for cupsd");
    folder_ = pattern;
    // The setenv after this must happen before any CUPS client in this process looks up a server.
    Harness({"start", folder_, std::to_string(::getpid())});
    ::setenv("CUPS_SERVER", Server().c_str(), 1);
}

TPrivateCups::~TPrivateCups()
{
    // Stop may throw; swallowing it keeps the destructor from throwing and lets the folder removal
    // below still run.
    try {
        Stop();
    } catch (const std::exception&) {
        // the watcher stops cupsd once this process is gone
    }
    // The error_code overload keeps remove_all from throwing here.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// A missing or unreadable pid file leaves pid at 0, which is how a stopped scheduler reads.
int TPrivateCups::Pid() const
{
    std::ifstream in(folder_ + "/cupsd.pid");
    int pid = 0;
    in >> pid;
    return pid;
}

void TPrivateCups::AddQueue(const std::string& name, bool asDefault)
{
    std::vector<std::string> arguments{"add-queue", folder_, name};
    if (asDefault)
        arguments.push_back("--default");
    Harness(arguments);
}

// The child's CUPS_SERVER is set explicitly to this scheduler's socket, whatever this process's
// own environment holds.
void TPrivateCups::Admin(const std::string& program, const std::vector<std::string>& arguments) const
{
    QStringList list;
    for (const std::string& a : arguments)
        list << QString::fromStdString(a);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CUPS_SERVER", QString::fromStdString(Server()));
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(program), list);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(program + " " + list.join(' ').toStdString() +
                                 " failed: " + process.readAllStandardError().toStdString());
}

void TPrivateCups::AddIppQueue(const std::string& name, const std::string& kind)
{
    Harness({"add-ipp-queue", folder_, name, kind});
}

void TPrivateCups::AddPsQueue(const std::string& name) { Harness({"add-ps-queue", folder_, name}); }

// Keeps the regular file with the latest write time; with >=, a tie goes to the one met later. A
// missing queue folder ends the loop at once through the error_code overload and gives "".
std::string TPrivateCups::NewestIppDocument(const std::string& queue) const
{
    std::string newest;
    std::filesystem::file_time_type newestTime{};
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/ipp/" + queue, ignored))
        if (entry.is_regular_file() && (newest.empty() || entry.last_write_time() >= newestTime)) {
            newest = entry.path().string();
            newestTime = entry.last_write_time();
        }
    return newest;
}

void TPrivateCups::RemoveQueue(const std::string& name) { Harness({"remove-queue", folder_, name}); }

void TPrivateCups::WaitIdle() { Harness({"wait-idle", folder_}); }

void TPrivateCups::Purge() { Harness({"purge", folder_}); }

void TPrivateCups::Stop() { Harness({"stop", folder_}); }

// lpstat's exit is not checked here; on a timeout or failure the result is whatever lines it
// printed, possibly none.
std::vector<std::string> TPrivateCups::CompletedJobs() const
{
    QProcess lpstat;
    lpstat.setProcessEnvironment([this] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CUPS_SERVER", QString::fromStdString(Server()));
        return env;
    }());
    lpstat.start("lpstat", {"-W", "completed", "-o"});
    lpstat.waitForFinished(60000);
    return Lines(lpstat.readAllStandardOutput().toStdString());
}

// Unlike Lines, empty lines are kept, since "" stands for a job without a name and positions must
// line up with job order.
std::vector<std::string> TPrivateCups::JobNames() const
{
    std::vector<std::string> names;
    std::ifstream in(folder_ + "/notes/job-names");
    for (std::string line; std::getline(in, line);)
        names.push_back(line);
    return names;
}

// Only failure matters here; the harness's stdout from RunOrThrow is discarded.
void TPrivateCups::Harness(const std::vector<std::string>& arguments) const
{
    QStringList list;
    for (const std::string& a : arguments)
        list << QString::fromStdString(a);
    RunOrThrow(FRIMBLE_CUPS_HARNESS, list);
}
