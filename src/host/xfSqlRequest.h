#pragma once
// Interactive SQL on the host. A statement is posted as "SQLI" for a host job (the job of the form that
// asked); the host answers where it will put the result ("CMDRES") and the marker whose presence says the
// result is complete ("RDYPATH"). The marker is then asked for, a second apart on the program's clock, 60
// times at most (xfJobModel::kSqlReadyPauseMs, kSqlReadyAttempts), and once it is there the result is
// fetched (zipped, removed from the host afterwards). The client's job and the query program both run
// their statements here.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

class xfKestrav400Response;
class xfKestrav400Session;

struct xfSqlResultRecord;

// The statement and the jobs it concerns.
struct xfSqlRequestParts {
    std::wstring_view statement;        // CMD
    std::wstring_view requester;        // JOBNAME: the asking client's own job name
    std::wstring_view serverJob;        // SRVJOB: the host job the statement runs for
    std::wstring_view serverJobKey;     // SRVK18
    std::wstring_view serverProgramKey; // SRVP18
};

// Posts the statement on the connected session and loads the answer into `response` (`answered`, when
// given, is called once it is loaded, whatever its action). With a record, the record is filled from a
// PROCEED answer naming both objects and nothing is fetched. Without one, the marker is awaited (a stop
// asked of the waiting request ends the wait) and the result fetched into `localPath`. The marker never
// lands in `localPath`: that file is replaced only by a whole result. 1 on success, else 0.
int xfRunSqlRequest(xfKestrav400Session& session, xfKestrav400Response& response,
                    const xfSqlRequestParts& parts, const std::filesystem::path& localPath,
                    xfSqlResultRecord* record, const std::function<void()>& answered = {});
