// A private CUPS scheduler for one test process, run by tests/cups/cups-harness.sh in a fresh folder:
// queues whose jobs land as PDF files in that folder, and CUPS_SERVER pointing this process at it.
// Start it before Qt first asks for a printer: CUPS clients keep the first server they find.
#pragma once

#include <string>
#include <vector>

class TPrivateCups {
public:
    // Starts cupsd in a new folder under the temporary directory and sets CUPS_SERVER.
    TPrivateCups();
    // Stops cupsd by its pid and removes the folder.
    ~TPrivateCups();
    TPrivateCups(const TPrivateCups&) = delete;
    TPrivateCups& operator=(const TPrivateCups&) = delete;

    const std::string& Folder() const { return folder_; }
    std::string Server() const { return folder_ + "/cups.sock"; }
    int Pid() const;  // of cupsd, 0 once stopped

    void AddQueue(const std::string& name, bool asDefault);
    // Runs a CUPS command (lpadmin, cupsreject, cupsdisable ...) against this scheduler.
    void Admin(const std::string& program, const std::vector<std::string>& arguments) const;
    // A driverless IPP Everywhere queue on a printer of its own on loopback (ippeveprinter) that takes
    // PWG raster only (kind "raster") or PDF as well ("pdf"); the printer defaults to US Letter.
    void AddIppQueue(const std::string& name, const std::string& kind);
    // A Generic PostScript queue (tests/cups/generic-ps.ppd, US Letter by default) whose jobs land in
    // PsJobFile(name), each replacing the last.
    void AddPsQueue(const std::string& name);
    std::string PsJobFile(const std::string& queue) const { return folder_ + "/jobs/" + queue + ".ps"; }
    // The newest document that the queue's printer received, "" when none.
    std::string NewestIppDocument(const std::string& queue) const;
    void RemoveQueue(const std::string& name);
    void WaitIdle();  // until no job is pending or printing
    void Purge();     // forgets every job: history, PDF files and names
    void Stop();

    std::string JobFile(const std::string& queue) const { return folder_ + "/jobs/" + queue + ".pdf"; }
    // The jobs the scheduler has finished, one line each as lpstat shows them.
    std::vector<std::string> CompletedJobs() const;
    // The names jobs were given, as the queue's filter saw them, in order ("" for a job without one).
    std::vector<std::string> JobNames() const;

private:
    void Harness(const std::vector<std::string>& arguments) const;

    std::string folder_;
};
