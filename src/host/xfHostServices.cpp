/*
 * Serves sign-on, password changes and downloads that run outside a job's own session. Sign-on
 * goes through za400LoadUserProfile: it writes the host text and default port into the shared
 * environment, fetches the profile file through a service session, then corrects host, port and
 * the secure flag from the answer. That order matters, because openServiceSession, isGateway and
 * xfOpenUserSession read the environment at the moment they are called. A download is taken apart
 * by splitUrl and compared with the gateway before curl gets an address.
 */
#include "xfHostServices.h"

#include "xfCatalogueFiles.h"
#include "xfClock.h"
#include "xfFileHelpers.h"
#include "xfHostCertificate.h"
#include "xfHostEnvironmentLink.h"
#include "xfKestrav400Request.h"
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"
#include "xfNumberText.h"
#include "xfPathConfinement.h"
#include "xfRequestStop.h"
#include "xfServerEnvironment.h"
#include "xfServiceCredentials.h"
#include "xfText.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include <curl/curl.h>

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cwctype>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kServiceProgram[] = L"kvsupgm.pgm";

// Both sides of a host comparison pass through here, so upper and lower case count as equal. It
// converts one wchar_t at a time by the rules of the current C locale.
std::wstring lower(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return out;
}

// A session on the gateway's service program, authenticated with the service account and as secure as
// the environment: the service password never travels in the clear to a host that speaks HTTPS.
std::unique_ptr<xfKestrav400Session> openServiceSession(std::wstring_view hostAndPort) {
    auto session = std::make_unique<xfKestrav400Session>(xfKestrav400Session::kAgentName);
    const bool secure = xfGetEnvironment()->IsSecure() != 0;
    const std::wstring url = std::wstring(secure ? L"https://" : L"http://") + std::wstring(hostAndPort) +
                             L"/kestrav400p/" + kServiceProgram;
    if (!session->SetURL(url)) {
        return nullptr;
    }
    session->SetUserName(xfGetServiceUser());
    session->SetPassword(xfGetServicePassword());
    // A session that cannot connect is dropped at once, so callers need only test for null and
    // have nothing to close on that path.
    if (!session->Connect()) {
        return nullptr;
    }
    return session;
}

// splitUrl fills this piece by piece and may stop halfway, so the members count only when it
// returned true. Scheme HTTP, authority Srv:8080 and path /a?b end as http, srv, 8080 and /a?b.
struct UrlParts {
    std::wstring scheme; // "http" or "https", lower case
    std::wstring host;   // lower case, IPv6 brackets kept
    int port = 0;
    std::wstring rest; // path and query, from the first "/" on
};

// Only plain http and https URLs; credentials written into a URL are refused with it.
bool splitUrl(std::wstring_view url, UrlParts& parts) {
    const std::size_t schemeEnd = url.find(L"://");
    if (schemeEnd == std::wstring_view::npos) {
        return false;
    }
    parts.scheme = lower(url.substr(0, schemeEnd));
    if (parts.scheme != L"http" && parts.scheme != L"https") {
        return false;
    }
    std::wstring_view rest = url.substr(schemeEnd + 3);
    // A query or fragment may follow the authority without a slash, so any of the three characters
    // ends it. With none of them, the whole remainder is the authority and the path becomes a
    // single slash.
    const std::size_t pathStart = rest.find_first_of(L"/?#");
    std::wstring_view authority = rest.substr(0, pathStart);
    parts.rest = pathStart == std::wstring_view::npos ? L"/" : std::wstring(rest.substr(pathStart));
    // The authority is already cut off here, so an @ in the path or query does not cause a
    // refusal.
    if (authority.empty() || authority.find(L'@') != std::wstring_view::npos) {
        return false;
    }
    std::wstring_view port;
    // An IPv6 host holds colons of its own, so its end is the closing bracket, and a port can
    // begin only directly after that.
    if (authority.front() == L'[') {
        const std::size_t close = authority.find(L']');
        if (close == std::wstring_view::npos) {
            return false;
        }
        parts.host = lower(authority.substr(0, close + 1));
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != L':') {
                return false;
            }
            port = authority.substr(close + 2);
        }
    } else {
        // An IPv6 address written without brackets is split at its first colon; the rest then
        // holds another colon, which the digit test below refuses.
        const std::size_t colon = authority.find(L':');
        parts.host = lower(authority.substr(0, colon));
        if (colon != std::wstring_view::npos) {
            port = authority.substr(colon + 1);
        }
    }
    // The scheme's usual port stands when no port is written, and also when the colon is there
    // with nothing behind it.
    parts.port = parts.scheme == L"https" ? 443 : 80;
    if (!port.empty()) {
        int value = 0;
        for (wchar_t c : port) {
            // Testing the value before the next digit is added keeps it from overflowing: 655360
            // is refused at its sixth digit, when the value is already 65536. A number such as
            // 70000 gets through the loop and is refused after it.
            if (c < L'0' || c > L'9' || value > 65535) {
                return false;
            }
            value = value * 10 + (c - L'0');
        }
        if (value <= 0 || value > 65535) {
            return false;
        }
        parts.port = value;
    }
    return !parts.host.empty();
}

// The gateway's own host and port, which alone may receive the user's credentials (over the session's
// scheme: see xfDownloadUrl).
bool isGateway(const UrlParts& parts) {
    za400EnvironmentControl* env = xfGetEnvironment();
    std::wstring host = env->GetHost();
    // Cuts a port off the environment's host, but leaves a colon inside IPv6 brackets alone:
    // srv:4400 becomes srv, [::1]:4400 becomes [::1], and [::1] stays whole.
    if (const std::size_t colon = host.rfind(L':');
        colon != std::wstring::npos && host.find(L']', colon) == std::wstring::npos) {
        host.resize(colon);
    }
    // An unset environment host matches nothing, so no address passes as the gateway before
    // sign-on has named one. The port compared is the environment's port value, not the one cut
    // from the host text.
    return !host.empty() && lower(host) == parts.host && env->GetPort() == parts.port;
}

// A download's file and what it may still take.
struct DownloadSink {
    std::FILE* file = nullptr;
    // Bytes still allowed; it starts at xfDownloadSizeLimit and falls with each block curl
    // delivers.
    long long left = 0;
    // Keeps a transfer stopped for its size apart from a failed disk write, since curl reports
    // both as a write error.
    bool tooLarge = false;
};

// curl ends the transfer when the result differs from the number of bytes it handed over, so a
// short fwrite, on a full disk for example, stops the download too. The limit is tested before
// writing, so the file cannot grow past it.
size_t writeToFile(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<DownloadSink*>(user);
    const long long n = static_cast<long long>(size * count);
    if (n > sink->left) {
        sink->tooLarge = true;
        return 0; // ends the transfer: nothing more of it is received
    }
    sink->left -= n;
    return std::fwrite(data, size, count, sink->file) * size;
}

// Closes the file when the scope is left early. A deleter cannot report a failed close, so
// xfDownloadUrl releases the file and closes it itself on its normal path.
struct FileClose {
    void operator()(std::FILE* f) const {
        if (f) {
            std::fclose(f);
        }
    }
};

} // namespace

// Unlike openServiceSession, this hands back a session whatever SetURL and Connect gave; a pointer
// that is not null is no proof of a connection.
std::unique_ptr<xfKestrav400Session> xfOpenUserSession() {
    za400EnvironmentControl* env = xfGetEnvironment();
    auto session = std::make_unique<xfKestrav400Session>(xfKestrav400Session::kAgentName);
    session->SetURL(env->GetCgiUrl());
    session->SetUserName(env->GetUser());
    session->SetPassword(env->GetPassword());
    session->Connect();
    return session;
}

bool xfIsFileFromToday(const fs::path& path) {
    return xfIsFileModifiedToday(path);
}

std::wstring xfFormatCataloguePath(std::wstring_view library, std::wstring_view fileName) {
    // An empty path stays an empty text, so a caller can test the result before it fetches or
    // writes anything.
    const fs::path path = xfCatalogueFile(library, xfToUtf8(fileName));
    return path.empty() ? std::wstring() : xfFromPath(path);
}

namespace {

// A port from a host text or a profile value; 0 when the text holds none.
int readPort(std::wstring_view text) {
    // The number is read over a range far wider than a port and tested afterwards, so 70000
    // reaches the test whole and gives 0.
    const long long value = xfReadDecimalInRange(text, 0, LLONG_MAX);
    return value >= 1 && value <= 65535 ? static_cast<int>(value) : 0;
}

} // namespace

// srv:5000 gives srv and 5000; srv:0 gives srv and the default port. The host is written before
// the port is read, so hostText must not be a view of the string passed as host.
void xfSplitHostText(std::wstring_view hostText, std::wstring& host, int& port) {
    const std::size_t colon = hostText.find(L':');
    host = std::wstring(hostText.substr(0, colon));
    port = za400EnvironmentControl::kDefaultPort;
    if (colon != std::wstring_view::npos) {
        if (const int value = readPort(hostText.substr(colon + 1)); value > 0) {
            port = value;
        }
    }
}

long xfDownloadUrl(std::wstring_view url, const fs::path& localFile, std::wstring_view user,
                   std::wstring_view password, bool forceSecure) {
    UrlParts parts;
    if (localFile.empty() || !splitUrl(url, parts)) {
        xfTraceFormat(L"xfDownloadUrl: not an http or https address: %s", std::wstring(url));
        return 0;
    }
    // The gateway's port speaks HTTPS when the environment is secure: an address on it is asked over HTTPS
    // whatever scheme it was written with, so the credentials never go in the clear.
    const bool gateway = isGateway(parts);
    if (forceSecure || (gateway && xfGetEnvironment()->IsSecure() != 0)) {
        parts.scheme = L"https";
    }
    const bool credentials = gateway && !user.empty();
    // The address is put together again from the checked parts instead of passing the caller's
    // text on, so curl connects to the host and port that isGateway compared.
    const std::string address =
        xfToUtf8(parts.scheme + L"://" + parts.host + L":" + std::to_wstring(parts.port) + parts.rest);

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        return 0;
    }
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect would lead to a host that was not compared with the gateway. Its 3xx status is
    // not 200, so the download fails below.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which a program with several threads
    // cannot allow.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, xfKestrav400Session::kTimeoutMs);
    // Less than one byte a second over the whole timeout ends the transfer, so a stalled host
    // cannot hold the caller. The session's timeout is in milliseconds, this option counts
    // seconds.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, xfKestrav400Session::kTimeoutMs / 1000);
    // libcurl sends name and password as the bytes it is given, so the code page chosen here is
    // the one the host receives.
    const std::string userBytes = xfEncode(user, xfCodePage::Cp1252);
    const std::string passwordBytes = xfEncode(password, xfCodePage::Cp1252);
    if (credentials) {
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(h, CURLOPT_USERNAME, userBytes.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, passwordBytes.c_str());
    }
    xfTrustHostAuthorities(h, parts.host, parts.port, xfToPath(xfGetEnvironment()->GetTrustedCaFile()));
    curl_slist* headers = nullptr;
    if (parts.scheme == L"https") {
        headers = curl_slist_append(headers, "Pragma: no-cache");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    }
    // libcurl keeps a pointer to the header list and does not copy it, so the list must live until
    // the request is done.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);

    // The body goes beside the local file and takes its place only once it is whole.
    fs::path partial = localFile;
    // report.xml is received as report.xml.kvpart in the same folder, which keeps the later rename
    // inside one file system. Opening with wb empties anything left from an earlier attempt.
    partial += ".kvpart";
    std::unique_ptr<std::FILE, FileClose> out(std::fopen(partial.c_str(), "wb"));
    if (!out) {
        return 0;
    }
    DownloadSink sink{out.get(), xfDownloadSizeLimit()};
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    std::wstring endedWhy;
    const CURLcode rc = xfPerformRequest(h, nullptr, &endedWhy);
    if (!endedWhy.empty()) {
        xfTraceFormat(L"xfDownloadUrl %s: %s", xfFromUtf8(address), endedWhy);
    }
    if (sink.tooLarge) {
        xfTraceFormat(L"xfDownloadUrl %s: the object is larger than the %lld bytes a download may take",
                      xfFromUtf8(address), xfDownloadSizeLimit());
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t bytes = 0;
    curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &bytes);
    // fflush moves the stdio buffer to the system and fsync moves it to the disk, in that order
    // and before the rename; otherwise a crash could leave the final name on incomplete contents.
    const bool flushed = std::fflush(out.get()) == 0 && ::fsync(fileno(out.get())) == 0;
    // Releasing first keeps the deleter from closing the file a second time. The result counts
    // because a write error may show only at the close.
    const bool closed = std::fclose(out.release()) == 0;
    std::error_code error;
    // An empty body fails even with status 200. On every failure the partial file goes and an
    // existing local file stays as it was.
    if (rc != CURLE_OK || status != 200 || bytes <= 0 || !flushed || !closed) {
        xfTraceFormat(L"xfDownloadUrl %s: error %d, status %d", xfFromUtf8(address), static_cast<int>(rc),
                      static_cast<int>(status));
        fs::remove(partial, error);
        return 0;
    }
    fs::rename(partial, localFile, error);
    if (error) {
        fs::remove(partial, error);
        return 0;
    }
    return static_cast<long>(bytes);
}

// The host text goes into the URL as it is, so it has to carry its port. The result tells only
// that an answer with contents came; the caller judges by the status whether it is a profile.
int za400GetUserProfile(std::wstring_view host, std::wstring_view user, const fs::path& targetFile,
                        long& status) {
    xfTrace(L"za400GetUserProfile");
    std::unique_ptr<xfKestrav400Session> session = openServiceSession(host);
    if (!session) {
        return 0;
    }
    const long size = session->Get(L"ACTION=1&U=" + xfEncodeQueryValue(user), targetFile);
    status = session->GetStatus();
    xfTraceFormat(L"za400GetUserProfile Status Code:%d", static_cast<int>(status));
    session->Close();
    return size > 0 ? 1 : 0;
}

// The message is written only when the host answered with something other than PROCEED. When no
// request could be built or no answer came it keeps its old contents, so callers should pass it in
// empty.
int xfChangeUserPassword(std::wstring_view user, std::wstring_view oldPassword, std::wstring_view newPassword,
                         std::wstring& message, long& status) {
    std::unique_ptr<xfKestrav400Session> session = openServiceSession(xfGetEnvironment()->GetHostAndPort());
    if (!session) {
        return 0;
    }
    xfKestrav400Request request;
    std::string body;
    int result = 0;
    if (request.BuildParametersRequest(L"2", user, oldPassword, newPassword, body) > 0 &&
        session->Post(body) > 0) {
        xfKestrav400Response response;
        if (response.LoadBuffer(session->GetAnswer()) == kActionProceed) {
            result = 1;
        } else {
            message = response.GetExceptionId() + L" - " + response.GetExceptionMessage();
        }
    }
    status = session->GetStatus();
    session->Close();
    return result;
}

int za400LoadUserProfile(std::wstring_view hostText, std::wstring_view user) {
    xfTrace(L"za400LoadUserProfile");
    int result = 1;
    // za400GetUserProfile leaves the status alone when it cannot connect, so this start value
    // takes a skipped or failed fetch to the early return below.
    long status = xfKestrav400Session::kNoStatus;
    za400EnvironmentControl* env = xfGetEnvironment();
    std::wstring host;
    int port = za400EnvironmentControl::kDefaultPort;
    xfSplitHostText(hostText, host, port);
    // The environment must know the host before the fetch, since the address for the service
    // session is read back from it.
    env->SetHost(hostText);
    env->SetDefaultPort(port);

    xfUserProfile& profile = xfGetHostLink().GetUserProfile();
    profile.InitPath();
    if (!profile.GetPath().empty()) {
        // The service credentials go to the environment's own host and port only.
        za400GetUserProfile(env->GetHostAndPort(), user, xfToPath(profile.GetPath()), status);
    }
    // Without a 2xx answer sign-on carries on with the host text and default port set above.
    if (status < 200 || status > 299) {
        return result;
    }
    xfTrace(L"za400LoadUserProfile: ok");
    profile.Load(false);
    const xfKestrav400Response& answer = profile.GetResponse();
    env->SetPasswordExpiryDays(answer.GetPasswordExpiryDays());
    // Writes the port into both the host text and the port value, so the two agree for isGateway.
    // Host text srv:4400 and a profile port of 5000 give host srv:5000 and port 5000.
    auto placeAt = [&](int hostPort) {
        env->SetHost(host + L":" + std::to_wstring(hostPort));
        env->SetPort(hostPort);
    };
    switch (answer.GetActionCode()) {
    case kActionProceed: {
        // The answer may ask for HTTPS, never take it away: the password is still to be sent.
        if (profile.GetValue(xfUserProfile::XODSSL) == L"S") {
            env->SetSecure(1);
        } else if (env->IsSecure() != 0) {
            xfTrace(L"za400LoadUserProfile: the profile asks for plain HTTP; secure connections stay on");
        }
        const int profilePort = readPort(profile.GetValue(xfUserProfile::XODHTP));
        placeAt(profilePort > 0 ? profilePort : port);
        break;
    }
    case kActionDisabledUser:
        result = kActionDisabledUser;
        break;
    case kActionNoRecord:
        placeAt(port);
        break;
    default:
        break;
    }
    return result;
}
