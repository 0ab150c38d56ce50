/*
 * Runs one query as a separate process and reports when it is over. PrepareConnection copies the
 * connection values from the environment, Start writes them with the statement to a parameter file
 * and launches the program, and IsFinished polls that process. Start reads the members as they are
 * at that moment, so they must be filled before it is called.
 */
#include "xfSQLThread.h"

#include "xfComponents.h"
#include "xfFileHelpers.h"
#include "xfProcess.h"
#include "xfTempNames.h"
#include "xfTrace.h"
#include "xfXmlCmdLine.h"
#include "za400EnvironmentControl.h"

#include <system_error>

xfSQLThread::~xfSQLThread() {
    if (!m_parameterFile.empty()) {
        // The overload with an error code reports a failed removal without throwing, since an
        // exception leaving a destructor would end the program.
        std::error_code error;
        std::filesystem::remove(m_parameterFile, error);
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

bool xfSQLThread::Start() {
    // Set before the first step that can fail, so a failed job also counts as started and
    // StartPending does not try it again.
    m_started = true;
    std::wstring program;
    za400EnvironmentControl* env = xfGetEnvironment();
    if (env == nullptr || env->EnsureComponent(kComponentQueryProgram, program) != 0 || program.empty()) {
        xfTrace(L"xfSQLThread::Start: no query program");
        m_failed = true;
        return false;
    }
    m_parameterFile = xfGetTempFileName(L"@KV");

    // The password goes to the program through its environment only: the file keeps its place empty.
    xfXmlCmdLine arguments;
    arguments.AddArg(L"CGIURL", m_gatewayUrl);
    arguments.AddArg(L"USER", m_user);
    arguments.AddArg(L"PWD", L"");
    arguments.AddArg(L"K18", m_jobKey);
    arguments.AddArg(L"KPGM18", m_programKey);
    arguments.AddArg(L"APPNAME", m_application);
    arguments.AddArg(L"JOB", m_job);
    arguments.AddArg(L"QUERY", m_query);
    arguments.AddArg(L"OUTFILE", xfFromPath(m_outputFile));
    if (m_parameterFile.empty() || !arguments.Save(m_parameterFile)) {
        xfTrace(L"xfSQLThread::Start: the parameter file was not written");
    }

    xfProcessRequest request;
    request.argv = {program, L"/F" + xfFromPath(m_parameterFile)};
    xfPassPassword(request, m_password);
    m_pid = xfStartProcess(request);
    // m_pid keeps the negative answer, but IsFinished returns on m_failed before it would ask the
    // launcher about it.
    if (m_pid < 0) {
        m_failed = true;
        return false;
    }
    return true;
}

bool xfSQLThread::IsFinished() {
    if (!m_started) {
        return false;
    }
    if (m_failed || m_ended) {
        return true;
    }
    // A process whose state can no longer be read counts as ended; once ended it stays so (its exit was
    // read once and is gone).
    m_ended = xfGetProcessLauncher().GetExitCode(m_pid) != xfProcessLauncher::kStillActive;
    return m_ended;
}
