/*
 * Asks the CUPS scheduler over IPP about a queue and the jobs sent to it, and raises EPrinter with
 * the scheduler's own words. Before a job goes out, CheckQueueTakesJobs reads the queue's state
 * and NewestJobId notes the newest job id. After the job is sent, CheckJobQueued compares against
 * that id and reads the new job's state. Failures are read from cupsLastError, the status of the
 * thread's most recent CUPS call. Responses are held in TIpp, so they are freed even when a check
 * throws.
 */
#include "platform/printing/PrinterQueue.h"

#include "platform/base/Exceptions.h"

#include <cups/cups.h>

#include <algorithm>
#include <memory>

namespace {

// Frees a response with ippDelete when its TIpp goes, including on the early throws below.
struct TIppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using TIpp = std::unique_ptr<ipp_t, TIppDeleter>;

std::string PrinterUri(const std::string& queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     queue.c_str());
    return uri;
}

// The first value of the named attribute, whatever its tag, or "" when the attribute or its value
// is missing.
std::string Text(ipp_t* response, const char* name)
{
    ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char* text = attribute != nullptr ? ippGetString(attribute, 0, nullptr) : nullptr;
    return text != nullptr ? text : "";
}

// "<what>" with CUPS's own words after it when it has any.
std::string WithReason(const std::string& what, const std::string& reason)
{
    return reason.empty() ? what : what + ": " + reason;
}

TIpp PrinterAttributes(const std::string& queue)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(queue).c_str());
    static const char* const wanted[] = {"printer-is-accepting-jobs", "printer-state", "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    // A null response means the request failed, and cupsLastError then says why.
    return TIpp(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));  // frees the request
}

TIpp JobAttributes(int job)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    static const char* const wanted[] = {"job-state", "job-printer-state-message", "job-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    return TIpp(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
}

}  // namespace

// Waits at most 5000 ms for the connection and closes it at once, since no request is needed.
bool PrintServiceAnswers()
{
    // A connection is all it takes: a scheduler that listens answers requests, with or without queues.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (http == nullptr)
        return false;
    httpClose(http);
    return true;
}

void CheckQueueTakesJobs(const std::string& queue)
{
    const TIpp response = PrinterAttributes(queue);
    // Statuses up to IPP_STATUS_OK_CONFLICTING are successes. Among errors, a missing queue is
    // told first, then a scheduler that is down, then CUPS's own text.
    if (response == nullptr || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
            throw EPrinter(queue + ": cannot print: the printer is not installed");
        if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || !PrintServiceAnswers())
            throw EPrinter(queue + ": cannot print: " + kPrintServiceDown);
        throw EPrinter(queue + ": cannot print: " + cupsLastErrorString());
    }
    const std::string message = Text(response.get(), "printer-state-message");
    ipp_attribute_t* accepting = ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    // Only an explicit false refuses; a response without the attribute counts as accepting.
    if (accepting != nullptr && ippGetBoolean(accepting, 0) == 0)
        throw EPrinter(WithReason(queue + ": cannot print: the printer is not accepting jobs", message));
    ipp_attribute_t* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
    // Idle and processing queues pass; only a stopped one is refused.
    if (state != nullptr && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED)
        throw EPrinter(WithReason(queue + ": cannot print: the printer is stopped", message));
}

int NewestJobId(const std::string& queue)
{
    cups_job_t* jobs = nullptr;
    // Asks for this user's jobs in every state, so finished jobs still count. On failure the count
    // is not positive, the loop does not run, and 0 comes back.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 1, CUPS_WHICHJOBS_ALL);
    int newest = 0;
    for (int i = 0; i < count; ++i)
        newest = std::max(newest, jobs[i].id);
    cupsFreeJobs(count, jobs);
    return newest;
}

void CheckJobQueued(const std::string& queue, int newestBefore)
{
    // Qt's engine makes no other CUPS call after its submission, so the thread's last status is that
    // of the submission. Qt 6.4 drops the status; should QPrinter ever report it, this can ask Qt.
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        throw EPrinter(queue + ": cannot send the job: " + cupsLastErrorString());
    // A job id above newestBefore is taken as the one just sent. For example, 41 before and 42 now
    // passes, while 41 again means nothing was queued.
    const int job = NewestJobId(queue);
    if (job <= newestBefore)
        throw EPrinter(queue + ": cannot send the job: the print system did not queue it");
    const TIpp response = JobAttributes(job);
    ipp_attribute_t* state =
        response != nullptr ? ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM) : nullptr;
    if (state == nullptr)
        return;  // the job has already left the scheduler's memory: it was taken
    const int jobState = ippGetInteger(state, 0);
    // Pending, held, processing, stopped and completed jobs all pass; only cancelled or aborted
    // ones raise.
    if (jobState == IPP_JSTATE_CANCELED || jobState == IPP_JSTATE_ABORTED) {
        // The printer's message about the job is preferred, with the job's own message as the
        // fallback.
        std::string reason = Text(response.get(), "job-printer-state-message");
        if (reason.empty())
            reason = Text(response.get(), "job-state-message");
        throw EPrinter(WithReason(
            queue + ": the print system " + (jobState == IPP_JSTATE_CANCELED ? "cancelled" : "aborted") + " the job",
            reason));
    }
}
