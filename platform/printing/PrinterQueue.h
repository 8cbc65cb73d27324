// What the CUPS scheduler says about a queue and the jobs sent to it, so that a job that cannot print
// is reported with the scheduler's own reason. Qt's print engine hands the job to CUPS and keeps the
// answer to itself; these ask CUPS directly, through the same server Qt uses. Used by TPrinter only.
#pragma once

#include <string>

// What the user is told when no print service answers, and how to start it again; Debian runs CUPS
// as the systemd unit "cups".
inline constexpr const char* kPrintServiceDown =
    "the printing service (CUPS) is not running: start it with \"sudo systemctl start cups\"";

// Whether the CUPS scheduler this process prints through answers at all (it may run with no queue).
bool PrintServiceAnswers();

// Raises EPrinter "<queue>: cannot print: <reason>" when the queue is gone, refuses jobs or is stopped,
// so that no job is sent that would not print.
void CheckQueueTakesJobs(const std::string& queue);

// The id of the newest job of this user on the queue, 0 when there is none.
int NewestJobId(const std::string& queue);

// Called right after Qt has handed a job to the queue: raises EPrinter with the scheduler's reason when
// it refused the job, or when the job is already cancelled or aborted. newestBefore is NewestJobId
// taken before the job was sent.
void CheckJobQueued(const std::string& queue, int newestBefore);
