#include "xfSQLThread.h"

#include "xfJobModel.h"
#include "xfKestrav400Request.h"
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"
#include "xfClock.h"
#include "xfRequestStop.h"
#include "xfTempNames.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include <chrono>
#include <system_error>

xfSQLThread::~xfSQLThread() {
    End();
    std::error_code error;
    if (!m_outputFile.empty()) {
        std::filesystem::remove(m_outputFile, error);
    }
}

void xfSQLThread::PrepareConnection() {
    za400EnvironmentControl* env = xfGetEnvironment();
    m_gatewayUrl = env->GetCgiUrl();
    m_user = env->GetUser();
    m_password = env->GetPassword();
    m_application = env->GetApplicationName();
    m_outputFile = xfGetTempFileName(L"@SQ");
}

void xfSQLThread::Start() {
    if (m_started) {
        return;
    }
    m_started = true;
    if (m_abandoned.load()) {
        // Given up before its turn came: nothing to run.
        m_finished.store(true);
        return;
    }
    // The request document is made here, on the thread that owns the environment's settings; the worker
    // only talks to the gateway.
    std::string body;
    xfKestrav400Request request;
    if (m_outputFile.empty() || m_gatewayUrl.empty() ||
        request.BuildJobRequest(m_query, xfGetEnvironment()->GetJobName(), m_job, m_jobKey, m_programKey, L"NO",
                                L"SQLI", body) <= 0) {
        m_failed.store(true);
        m_finished.store(true);
        return;
    }
    m_worker = std::thread([this, body = std::move(body)]() mutable { Run(std::move(body)); });
}

void xfSQLThread::Run(std::string body) {
    xfKestrav400Session session(xfKestrav400Session::kAgentName);
    session.SetURL(m_gatewayUrl);
    session.SetUserName(m_user);
    session.SetPassword(m_password);
    session.Connect(false);
    bool fetched = false;
    if (session.Post(body) > 0) {
        xfKestrav400Response response;
        if (response.LoadBuffer(session.GetAnswer()) == kActionProceed) {
            const std::wstring result = response.GetAnswerValue("CMDRES");
            const std::wstring ready = response.GetAnswerValue("RDYPATH");
            if (!result.empty() && !ready.empty()) {
                // The host writes the result while we wait; its marker says when it is complete. A job
                // given up stops waiting.
                for (int attempt = 0; attempt < xfJobModel::kSqlReadyAttempts && !m_abandoned.load() &&
                                      !xfRequestStopAsked();
                     ++attempt) {
                    if (session.GetIfsObject(ready, m_outputFile, false, true, true) != 0) {
                        fetched = session.GetIfsObject(result, m_outputFile, false, true, true) != 0;
                        break;
                    }
                    xfPause(std::chrono::milliseconds(xfJobModel::kSqlReadyPauseMs));
                }
            }
        }
    }
    if (!fetched) {
        // What the file holds then is no result (an answer or a marker): nothing may read it as one.
        std::error_code error;
        std::filesystem::remove(m_outputFile, error);
        xfTrace(L"xfSQLThread: the query gave no result");
    }
    m_finished.store(true);
}

void xfSQLThread::End() {
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

bool xfSQLThread::IsDone() const {
    return m_consumed.load() || (m_abandoned.load() && (!m_started || m_finished.load()));
}
