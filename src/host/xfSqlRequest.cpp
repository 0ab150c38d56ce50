/*
 * Posts a statement, reads from the answer where the result will be, then either notes those
 * places in a record or waits and fetches the file. Posting, waiting and fetching use the same
 * session, one after another. The marker has to arrive before the result is requested, because its
 * presence is what says the result is complete.
 */
#include "xfSqlRequest.h"

#include "xfClock.h"
#include "xfJobModel.h"
#include "xfKestrav400Request.h"
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"
#include "xfRequestStop.h"
#include "xfTempNames.h"

#include <chrono>
#include <system_error>

namespace {

// Asks for the marker until it is there; false when it never came or the stop was asked.
bool awaitMarker(xfKestrav400Session& session, const std::wstring& marker) {
    // The marker's bytes mean nothing: they go to a file of their own, never to the caller's.
    const std::filesystem::path scratch = xfGetTempFileName(L"@KV");
    if (scratch.empty()) {
        return false;
    }
    bool arrived = false;
    // The stop is looked at before each attempt, so one asked during a pause takes effect when
    // that pause ends. The pause also follows the last failed attempt.
    for (int attempt = 0; attempt < xfJobModel::kSqlReadyAttempts && !xfRequestStopAsked(); ++attempt) {
        if (session.GetIfsObject(marker, scratch, false, true, true) != 0) {
            arrived = true;
            break;
        }
        xfPause(std::chrono::milliseconds(xfJobModel::kSqlReadyPauseMs));
    }
    std::error_code error;
    // Runs on success, timeout and stop alike; the error code keeps a failed removal from
    // throwing.
    std::filesystem::remove(scratch, error);
    return arrived;
}

} // namespace

int xfRunSqlRequest(xfKestrav400Session& session, xfKestrav400Response& response,
                    const xfSqlRequestParts& parts, const std::filesystem::path& localPath,
                    xfSqlResultRecord* record, const std::function<void()>& answered) {
    xfKestrav400Request request;
    std::string body;
    if (request.BuildJobRequest(parts.statement, parts.requester, parts.serverJob, parts.serverJobKey,
                                parts.serverProgramKey, L"NO", L"SQLI", body) <= 0) {
        return 0;
    }
    if (session.Post(body) <= 0) {
        return 0;
    }
    const int action = response.LoadBuffer(session.GetAnswer());
    if (answered) {
        answered();
    }
    if (action != kActionProceed) {
        return 0;
    }
    const std::wstring resultObject = response.GetAnswerValue("CMDRES");
    const std::wstring readyObject = response.GetAnswerValue("RDYPATH");
    if (resultObject.empty() || readyObject.empty()) {
        return 0;
    }
    // With a record the call returns without waiting, so 1 here means that the result was
    // announced, not that it has arrived.
    if (record != nullptr) {
        record->done = 1;
        record->resultObject = resultObject;
        record->readyObject = readyObject;
        record->localPath = localPath;
        return 1;
    }
    if (!awaitMarker(session, readyObject)) {
        return 0;
    }
    return session.GetIfsObject(resultObject, localPath, false, true, true) != 0 ? 1 : 0;
}
